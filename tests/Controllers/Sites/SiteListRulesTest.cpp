#include "Controllers/Sites/SiteListRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Controllers/Shared/ScreenGutter.h"

namespace qv {
namespace {

SiteWorkspace site(std::string name, std::string owner, std::string repo, TechStack stack) {
    SiteWorkspace s;
    s.name = std::move(name);
    s.gitOwner = std::move(owner);
    s.gitRepo = std::move(repo);
    s.techStack = stack;
    return s;
}

std::vector<std::string> names(const std::vector<SiteWorkspace>& sites) {
    std::vector<std::string> out;
    for (const auto& s : sites) out.push_back(s.name);
    return out;
}

class SiteListRulesTest : public ::testing::Test {
protected:
    std::vector<SiteWorkspace> sites{
        site("Portfolio", "ana", "portfolio", TechStack::Hugo),
        site("blog", "ana", "blog", TechStack::Jekyll),
        site("Shop", "acme", "shop-hugo", TechStack::Nextjs),
        site("Docs", "hugonaut", "docs", TechStack::Astro),
        site("Landing", "zed", "landing", TechStack::VanillaHTML),
        site("Hugo Notes", "kim", "notes", TechStack::Eleventy),
        site("Wiki", "kim", "wiki", TechStack::Hugo),
    };
};

TEST_F(SiteListRulesTest, SearchLooksAtNameOwnerRepoAndStackOnly) {
    // The branch and the live URL hold every query below; they must never count.
    for (auto& s : sites) {
        s.gitBranch = "hugo-html";
        s.deploymentConfig["liveURL"] = "https://html.example/ana/kim/wiki";
    }
    struct Case {
        const char* search;
        std::vector<std::string> expected;  // by name
    } cases[] = {
        // Trimmed, any case: the Hugo stack, "hugo" in a repo, an owner and a name.
        {"  HUGO \n", {"Docs", "Hugo Notes", "Portfolio", "Shop", "Wiki"}},
        {"ana/", {"blog", "Portfolio"}},
        {"html", {"Landing"}},
        {"kim/wiki", {"Wiki"}},
        {"   ", {"blog", "Docs", "Hugo Notes", "Landing", "Portfolio", "Shop", "Wiki"}},
        {"nothing like it", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        EXPECT_EQ(names(visibleWorkspaces(sites, c.search, SiteSort::Name)), c.expected);
    }
}

TEST_F(SiteListRulesTest, SortsStablyByNameOrStackWithoutCase) {
    std::vector<SiteWorkspace> stored = {
        site("beta", "o", "1", TechStack::Hugo),         site("Alpha", "o", "2", TechStack::Custom),
        site("BETA", "o", "3", TechStack::Astro),        site("alpha", "o", "4", TechStack::Hugo),
        site("Gamma", "o", "5", TechStack::VanillaHTML), site("delta", "o", "6", TechStack::Nextjs),
    };
    // Names differing only in case keep their stored order.
    EXPECT_EQ(names(visibleWorkspaces(stored, "", SiteSort::Name)),
              (std::vector<std::string>{"Alpha", "alpha", "beta", "BETA", "delta", "Gamma"}));
    // By stack display name; the two Hugo sites stay in stored order, not by name.
    EXPECT_EQ(names(visibleWorkspaces(stored, "", SiteSort::Technology)),
              (std::vector<std::string>{"BETA", "Alpha", "beta", "alpha", "delta", "Gamma"}));
}

// A stored name longer than a card shows sorts by what is shown; search still finds any of it.
TEST_F(SiteListRulesTest, ALongStoredNameSortsByItsShownStart) {
    const std::string head(150, 'm');
    std::vector<SiteWorkspace> stored = {
        site(head + std::string(1 << 20, 'z') + "tail", "o", "1", TechStack::Hugo),
        site(head + "a", "o", "2", TechStack::Hugo),
        site("Beta", "o", "3", TechStack::Hugo),
    };
    // The two long names are alike in all they show: they keep their stored order.
    std::vector<std::string> sorted = names(visibleWorkspaces(stored, "", SiteSort::Name));
    EXPECT_EQ(sorted, (std::vector<std::string>{"Beta", stored[0].name, stored[1].name}));
    EXPECT_EQ(names(visibleWorkspaces(stored, "ztail", SiteSort::Name)),
              (std::vector<std::string>{stored[0].name}));
}

TEST_F(SiteListRulesTest, StacksSortInDisplayNameOrder) {
    std::vector<SiteWorkspace> stored;
    for (TechStack stack : kAllTechStacks)
        stored.push_back(site(std::string(rawValue(stack)), "o", "r", stack));
    EXPECT_EQ(names(visibleWorkspaces(stored, "", SiteSort::Technology)),
              (std::vector<std::string>{"Astro", "Custom", "Eleventy", "Hugo", "Jekyll", "Next.js",
                                        "SvelteKit", "Vanilla HTML/JS"}));
}

TEST(ScreenGutterTest, GrowsWithTheWidthBetweenTwentyAndThirtySix) {
    struct Case {
        double width;
        double gutter;
    } cases[] = {{500, 20},  {600, 20},  {833, 20}, {1000, 24},        {1200, 28.8},
                 {1500, 36}, {2000, 36}, {-5, 20},  {std::nan(""), 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_DOUBLE_EQ(screenGutter(c.width), c.gutter);
    }
}

TEST(AdaptiveColumnsTest, FitsColumnsOfAtLeast300AndAtMost430) {
    struct Case {
        double width;
        GridColumns expected;
    } cases[] = {
        {250, {1, 250}},  // narrower than one column: one column, as wide as there is
        {300, {1, 300}},
        {611, {1, 430}},  // a second column needs 612
        {612, {2, 300}},
        {712, {2, 350}},
        {1000, {3, (1000 - 24) / 3.0}},
        {1456, {4, 355}},
        {2000, {6, (2000 - 60) / 6.0}},
        {0, {1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        GridColumns got = adaptiveColumns(c.width);
        EXPECT_EQ(got.count, c.expected.count);
        EXPECT_DOUBLE_EQ(got.width, c.expected.width);
        EXPECT_LE(got.width, kCardMaxWidth);
    }
}

}  // namespace
}  // namespace qv
