/*
 * Checks the texts, preview address and thumbnail state of a site card, and that other screens
 * shorten a long name in the same way. The address comes from the site's deployment config, and
 * the thumbnail state from the order of navigation events. Shortening applies only to what is
 * shown: the stored name stays whole, and the palette still searches all of it. Very long names
 * check that the cut is right even where only part of the name is read.
 */
#include "Controllers/Sites/SiteCardRules.h"

#include <gtest/gtest.h>

#include <functional>

#include "Controllers/History/HistoryRules.h"
#include "Controllers/Shell/CommandPaletteModel.h"
#include "Controllers/Shell/ProjectControlModel.h"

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
        EXPECT_EQ(site_card_rules::previewURL(site), c.expected);
    }
}

// The port, path and query are left out of the host; text with no host to find is shown as it is.
TEST(SiteCardRulesTest, BarShowsTheHostOrTheWholeAddress) {
    EXPECT_EQ(site_card_rules::previewHostText("https://www.example.com:8443/a?b"),
              "www.example.com");
    EXPECT_EQ(site_card_rules::previewHostText("not a url"), "not a url");
}

// A failure holds until the next start, because a finish event may follow it and would otherwise
// turn a failed page into a loaded one. The state is checked after each step, not just at the end.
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
        site_card_rules::PreviewLoad load;
        for (const auto& step : c.steps) {
            const std::string event = step.event;
            if (event == "start") load.started();
            if (event == "finish") load.finished();
            if (event == "fail") load.failed(false);
            // The argument tells a cancelled navigation from a real failure. After a cancel the
            // state stays Loading, and the finish that follows is ignored too.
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
    // The tags come back unchanged, which makes this plain text and not markup.
    EXPECT_EQ(site_card_rules::previewHelp(site), "Open My <b>Site</b> in Preview");
    EXPECT_EQ(site_card_rules::repositoryText(site), "ana/blog");
}

// std::string's fill constructor repeats a single byte, which can't build a row of characters
// several bytes long.
std::string repeat(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(SiteCardRulesTest, ANameShownIsCut) {
    const std::size_t shown = site_card_rules::kShownNameCharacters;
    const std::string flag = "\U0001F3F3\uFE0F\u200D\U0001F308";  // one character, 14 bytes
    const std::string e = "\u00E9";                               // two bytes
    struct Case {
        const char* name;
        std::string site;
        std::string expected;
    } cases[] = {
        {"short, whole", "My Blog", "My Blog"},
        {"exactly the bound, whole", std::string(shown, 'n'), std::string(shown, 'n')},
        {"one over", std::string(shown + 1, 'n'), std::string(shown, 'n') + "\u2026"},
        {"a megabyte", std::string(1 << 20, 'n'), std::string(shown, 'n') + "\u2026"},
        {"two-byte characters past the bytes read", repeat(e, 1 << 19),
         repeat(e, shown) + "\u2026"},
        {"joined emoji stay whole", std::string(shown - 1, 'n') + flag + flag,
         std::string(shown - 1, 'n') + flag + "\u2026"},
        // The bytes read end inside the 58th flag: the 57th may go on past them too, so it
        // goes; no character is cut and no broken one is shown.
        {"emoji past the bytes read", repeat(flag, 1000), repeat(flag, 56) + "\u2026"},
        {"not UTF-8", "caf\xE9", "caf\uFFFD"},
        {"empty", "", ""},
    };
    // A name of exactly the bound gets no ellipsis; one character more gives the bound plus the
    // ellipsis. At 14 bytes each, the 57th flag ends at byte 798 and the 58th at 812, so reading
    // stops between the two and the 56 flags shown are set by the bytes read, not by the character
    // bound. A stray byte becomes one replacement character.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(site_card_rules::shownName(c.site), c.expected);
    }
    SiteWorkspace site;
    site.name = std::string(1 << 20, 'n');
    EXPECT_EQ(site_card_rules::previewHelp(site),
              "Open " + std::string(shown, 'n') + "\u2026 in Preview");
}

// Outside the Sites screen a stored name reaches the top bar, the palette and History through
// their own rules: each shows the same cut, and the stored name is left whole.
TEST(SiteCardRulesTest, ALongStoredNameIsCutWhereverItIsShown) {
    SiteWorkspace huge;
    // The ending lies far beyond the cut, so a search that finds it must have read the stored
    // name.
    huge.name = "Huge " + std::string(1 << 20, 'n') + " far end";
    huge.gitOwner = "octo";
    huge.gitRepo = "huge";
    SiteWorkspace other;
    other.name = "Amy";
    const std::vector<SiteWorkspace> sites = {huge, other};
    const std::string cut = site_card_rules::shownName(huge.name);
    // Makes sure the name really was cut; otherwise the rows below would compare one whole name
    // with another.
    ASSERT_LT(cut.size(), 400u);

    const ProjectControlModel control{huge, true};
    // Huge comes first in the list, which makes the front action below its row.
    const auto actions = CommandPaletteModel::actionsFor(sites, other.id);
    struct Case {
        const char* place;
        // Held as functions so that each rule runs inside the loop, under the trace that names its
        // place.
        std::function<std::string()> shown;
        std::string expected;
    } cases[] = {
        {"top bar's project control", [&] { return control.label(); }, cut},
        {"its accessible name", [&] { return control.accessibleLabel(); },
         "Project: " + cut + ", ready"},
        {"palette's row", [&] { return actions.front().title; }, "Switch to " + cut},
        {"History's chosen site", [&] { return history_rules::scopeLabel(sites, huge.id); }, cut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        EXPECT_EQ(c.shown(), c.expected);
    }
    EXPECT_EQ(control.active->name, huge.name);

    // The palette's search still reads the whole name; the row still switches to the site.
    CommandPaletteModel model(actions);
    // The first query also differs in case from the name; the second runs from the row's wording
    // into the name.
    for (const char* query : {"FAR END", "switch to huge nnn"}) {
        SCOPED_TRACE(query);
        model.setQuery(query);
        ASSERT_EQ(model.visible().size(), 1u);
        ASSERT_NE(model.current(), nullptr);
        // The command carries the site's id, so the shortened title has no part in choosing the
        // site.
        EXPECT_EQ(model.current()->command,
                  (commands::Invocation{commands::kSwitchSite, huge.id.str()}));
    }
    // A short name is found as before.
    model.setQuery("switch to amy");
    // Amy is the current site and still has a row of her own.
    ASSERT_EQ(model.visible().size(), 1u);
    EXPECT_EQ(model.current()->command,
              (commands::Invocation{commands::kSwitchSite, other.id.str()}));
}

}  // namespace
}  // namespace qv
