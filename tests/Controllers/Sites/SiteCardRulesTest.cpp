#include "Controllers/Sites/SiteCardRules.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(SiteCardRulesTest, PreviewAddressFromTheLiveURLSetting) {
    struct Case {
        std::map<std::string, std::string> config;
        std::optional<std::string> expected;
    } cases[] = {
        {{}, std::nullopt},
        {{{"liveURL", "   "}}, std::nullopt},                         // blank: the placeholder
        {{{"liveURL", " example.com/a "}}, "https://example.com/a"},  // no scheme: https
        {{{"liveURL", "http://127.0.0.1:8080"}}, "http://127.0.0.1:8080"},
        {{{"url", "old.example"}}, "https://old.example"},
        {{{"liveURL", ""}, {"url", "old.example"}}, std::nullopt},  // a present key wins
    };
    for (const auto& c : cases) {
        SiteWorkspace site;
        site.deploymentConfig = c.config;
        SCOPED_TRACE(c.expected.value_or("none"));
        EXPECT_EQ(SiteCardRules::previewURL(site), c.expected);
    }
}

TEST(SiteCardRulesTest, BarShowsTheHostOrTheWholeAddress) {
    EXPECT_EQ(SiteCardRules::previewHostText("https://www.example.com:8443/a?b"),
              "www.example.com");
    EXPECT_EQ(SiteCardRules::previewHostText("not a url"), "not a url");
}

TEST(SiteCardRulesTest, ThumbnailStateFollowsItsNavigation) {
    using S = SiteCardPreviewState;
    struct Step {
        const char* event;  // "start", "finish", "fail", "cancel"
        S after;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"a page with an error status still finishes",
         {{"start", S::Loading}, {"finish", S::Loaded}}},
        {"a failure stays failed through the finish WebKit reports after it",
         {{"start", S::Loading}, {"fail", S::Failed}, {"finish", S::Failed}}},
        {"a cancelled navigation changes nothing, nor its finish",
         {{"start", S::Loading}, {"cancel", S::Loading}, {"finish", S::Loading}}},
        {"a new address loads again after a failure",
         {{"start", S::Loading},
          {"fail", S::Failed},
          {"start", S::Loading},
          {"finish", S::Loaded}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SiteCardRules::PreviewLoad load;
        for (const auto& step : c.steps) {
            const std::string event = step.event;
            if (event == "start") load.started();
            if (event == "finish") load.finished();
            if (event == "fail") load.failed(false);
            if (event == "cancel") load.failed(true);
            EXPECT_EQ(load.state(), step.after) << event;
        }
    }
}

TEST(SiteCardRulesTest, Texts) {
    SiteWorkspace site;
    site.name = "My <b>Site</b>";
    site.gitOwner = "ana";
    site.gitRepo = "blog";
    EXPECT_EQ(SiteCardRules::previewHelp(site), "Open My <b>Site</b> in Preview");
    EXPECT_EQ(SiteCardRules::repositoryText(site), "ana/blog");
}

}  // namespace
}  // namespace qv
