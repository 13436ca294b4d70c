/*
 * Checks the free functions behind the site preview: which device a stored preference selects and
 * how wide its page is, how a desktop page is fitted into a narrow pane, which address counts as
 * live, the wording of the analysis prompt and whether two addresses share an origin. The larger
 * tests walk a table of inputs and expected results, with SCOPED_TRACE naming the row that failed.
 * The functions take plain values, except for the live address, which is read from settings, so
 * that test builds a fresh PreviewRig for every row.
 */
#include "Controllers/Preview/PreviewRules.h"

#include <gtest/gtest.h>

#include "Controllers/Preview/PreviewDevice.h"
#include "Controllers/Preview/PreviewRig.h"

namespace qv {
namespace {

// The stored text must match a preset name exactly: "tablet" in lower case and "Tablet " with a
// trailing space fall back to Desktop, just as empty, unknown and absent values do.
TEST(PreviewDevice, StoredPresetOrDesktop) {
    struct Case {
        std::optional<std::string_view> stored;
        PreviewDevice expected;
    };
    const Case cases[] = {
        {"Mobile", PreviewDevice::Mobile},   {"Tablet", PreviewDevice::Tablet},
        {"Desktop", PreviewDevice::Desktop}, {"", PreviewDevice::Desktop},
        {"tablet", PreviewDevice::Desktop},  {"Tablet ", PreviewDevice::Desktop},
        {"junk", PreviewDevice::Desktop},    {std::nullopt, PreviewDevice::Desktop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored.value_or("<none>")));
        EXPECT_EQ(deviceFromPreference(c.stored), c.expected);
    }
    EXPECT_EQ(pageWidth(PreviewDevice::Mobile), 390);
    EXPECT_EQ(pageWidth(PreviewDevice::Tablet), 768);
    EXPECT_EQ(pageWidth(PreviewDevice::Desktop), std::nullopt);
}

TEST(PreviewRules, NarrowDesktopPanesShowTheDesktopLayoutShrunk) {
    // A 600 x 400 pane lays the page out 900 wide at two-thirds scale; its height follows.
    EXPECT_EQ(desktopCanvas(600, 400), (DesktopCanvas{900, 600, 600.0 / 900.0}));
    // From 900 on the page is shown at its own size.
    EXPECT_EQ(desktopCanvas(1200, 700), (DesktopCanvas{1200, 700, 1}));
    // 900 is the first width on the unscaled side, so the boundary itself is pinned here.
    EXPECT_EQ(desktopCanvas(900, 500), (DesktopCanvas{900, 500, 1}));
    // A pane not yet sized never divides by zero.
    const DesktopCanvas empty = desktopCanvas(0, 0);
    EXPECT_EQ(empty.layoutWidth, 900);
    // A plain ratio would give 0 / 900 = 0 here, and the layout height is the pane height divided
    // by the scale, so the scale has to stay above zero.
    EXPECT_GT(empty.scale, 0);
}

// Outer spaces are trimmed and a missing scheme becomes https, while an explicit http address
// keeps its scheme. Blank text and text that is no address give nullopt.
TEST(PreviewRules, LiveURLOfTheActiveSite) {
    struct Case {
        std::optional<std::string> configured;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"https://acme.example", "https://acme.example"},
        {"  acme.example/shop ", "https://acme.example/shop"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/"},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"not a url", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configured.value_or("<none>"));
        test::PreviewRig rig(c.configured);
        EXPECT_EQ(previewLiveURL(*rig.settings), c.expected);
    }
    test::PreviewRig rig;
    rig.settings->setWorkspaces({});
    EXPECT_EQ(previewLiveURL(*rig.settings), std::nullopt) << "no site";
}

TEST(PreviewRules, AnalyzePromptNamesTheAddress) {
    EXPECT_EQ(analyzePrompt(std::string("https://acme.example")),
              "Look at my live site at https://acme.example using your browser tools "
              "(browser_look, and\nbrowser_screenshot if you can see images). Analyze the "
              "design, content, SEO,\naccessibility, and performance. Tell me the 3-5 most "
              "impactful improvements,\nranked. Don't change anything yet \u2014 just report.");
    // Without an address the prompt speaks of the preview instead; just its opening words are
    // pinned.
    EXPECT_TRUE(analyzePrompt(std::nullopt).starts_with("Look at my live site at the preview "));
}

// Scheme, host and port must agree; path, query and the letter case of the host do not count, and
// port 443 equals no port under https. Addresses without a host, such as about:blank, do not even
// match themselves.
TEST(PreviewRules, SameOrigin) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"https://acme.example/", "https://acme.example", true},
        {"https://ACME.example/shop?x=1", "https://acme.example/", true},
        {"https://acme.example:443/", "https://acme.example", true},
        {"http://127.0.0.1:8080/a", "http://127.0.0.1:8080/b", true},
        {"http://127.0.0.1:8081/", "http://127.0.0.1:8080/", false},
        {"http://acme.example/", "https://acme.example/", false},
        {"https://other.example/", "https://acme.example/", false},
        {"https://shop.acme.example/", "https://acme.example/", false},
        {"about:blank", "about:blank", false},
        {"", "", false},
        {"file:///etc/hostname", "file:///etc/hostname", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(sameOrigin(c.a, c.b), c.same);
    }
}

}  // namespace
}  // namespace qv
