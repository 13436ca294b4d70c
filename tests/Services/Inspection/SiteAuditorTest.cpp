/*
 * Checks the findings that SiteAuditor draws from a page's HTML together with the activity held in
 * a WebInspectorModel. Whole reports and fix prompts are compared with stored fixture texts, while
 * the rules for images, load time, identifiers and severity names get small inputs of their own. A
 * model must be fed before audit is called, since audit takes what it holds at that moment. A
 * quiet model adds no findings, which leaves the markup as their sole source.
 */
#include "Services/Inspection/SiteAuditor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/LiveInspectionFixtures.h"

namespace qv {
namespace {

// Gives one "[severity] title: detail" line per issue, with no line break after the last.
// Identifiers are left out because they differ on every run and could not match a stored text.
std::string render(const std::vector<SiteAuditIssue>& issues) {
    std::string out;
    for (const SiteAuditIssue& issue : issues) {
        if (!out.empty()) out += '\n';
        out +=
            "[" + std::string(rawValue(issue.severity)) + "] " + issue.title + ": " + issue.detail;
    }
    return out;
}

void feed(WebInspectorModel& model, const char* text) { model.ingest(Json::parse(text)); }

// Crosses several rules at once: a load of 4210 ms is over the 3000 limit, and the statuses lie on
// both sides of 400. The status is spliced in unquoted, so "null" becomes a JSON null rather than
// a string.
void feedTroubledPage(WebInspectorModel& model) {
    feed(model, R"({"type":"performance","loadTime":4210,"domReady":900})");
    for (const char* status : {"404", "500", "399", "0", "null"}) {
        feed(model,
             (std::string(R"({"type":"network","url":"/x","status":)") + status + "}").c_str());
    }
    feed(model, R"({"type":"console","level":"error","text":"boom"})");
    feed(model, R"({"type":"console","level":"warn","text":"careful"})");
    feed(model, R"({"type":"console","level":"error","text":"Script error. @ :"})");
}

TEST(SiteAuditor, FixturePagesGiveTheGoldenFindings) {
    WebInspectorModel quiet;
    WebInspectorModel troubled;
    feedTroubledPage(troubled);
    struct Case {
        const char* page;
        const WebInspectorModel* inspector;
    };
    for (const Case& c :
         {Case{"clean", &quiet}, Case{"broken", &troubled}, Case{"og-only", &quiet}}) {
        SCOPED_TRACE(c.page);
        const auto issues = SiteAuditor::audit(
            test::liveInspectionFixture(std::string(c.page) + ".html"), *c.inspector);
        EXPECT_EQ(render(issues), test::liveInspectionFixture(std::string(c.page) + ".audit.txt"));
    }
}

// The second argument is free text naming what was audited: an address in one case, a plain phrase
// in the other.
TEST(SiteAuditor, FixPromptsAreGolden) {
    WebInspectorModel troubled;
    feedTroubledPage(troubled);
    EXPECT_EQ(SiteAuditor::fixPrompt(
                  SiteAuditor::audit(test::liveInspectionFixture("broken.html"), troubled),
                  "https://example.test"),
              test::liveInspectionFixture("broken.fix-prompt.txt"));
    WebInspectorModel quiet;
    EXPECT_EQ(
        SiteAuditor::fixPrompt(
            SiteAuditor::audit(test::liveInspectionFixture("og-only.html"), quiet), "the preview"),
        test::liveInspectionFixture("og-only.fix-prompt.txt"));
}

TEST(SiteAuditor, ImageRuleCountsOnlyImgTagsWithoutAlt) {
    // Supplies the title, description and og:title, so that their absence adds no findings. The
    // only issue left is then the image one, or the single "No major issues" entry.
    const std::string head =
        R"(<title>t</title><meta name="description"><meta property="og:title">)";
    struct Case {
        const char* body;
        int expected;  // 0: no image finding
    };
    // An img start counts when no alt followed by = appears before the next >. So a bare alt still
    // counts, and spaces or line breaks before = are allowed. A hyphen may precede alt (data-alt
    // passes), but a letter or digit touching it makes another word (salt, alt2). In "<img alt=x
    // <img>" the first start sees alt= and is passed over, then the second sees none and gives 1.
    // A tag without > is not counted.
    const std::vector<Case> cases = {
        {"<img>", 1},
        {"<IMG SRC=x>", 1},
        {"<img alt>", 1},
        {R"(<img alt="">)", 0},
        {R"(<img aria-alt="x">)", 0},
        {R"(<img src="a"><img src="b" alt="b"><img src="c">)", 2},
        {"<image src=x><imgx src=y>", 0},
        {"<img <img alt=x>", 0},
        {"<img alt=x <img>", 1},
        {"<img src=a", 0},
        {"<img\nalt\n=x>", 0},
        {R"(<img data-alt="x">)", 0},
        {"<img alt2=x><img salt=x>", 2},
        {"<img alt=\xC3\xA9>", 0},
    };
    WebInspectorModel quiet;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const auto issues = SiteAuditor::audit(head + c.body, quiet);
        if (c.expected == 0) {
            EXPECT_EQ(issues.size(), 1u);
            EXPECT_EQ(issues[0].title, "No major issues");
        } else {
            ASSERT_EQ(issues.size(), 1u);
            EXPECT_EQ(issues[0].detail,
                      std::to_string(c.expected) + " image tag(s) have no alt text.");
        }
    }
}

// Markup where a backtracking matcher starts a tag at every few bytes and reads on to the end
// each time: read in one pass, these finish at once instead of holding the window for minutes.
TEST(SiteAuditor, MarkupOfWorstShapesIsReadInOnePass) {
    auto repeated = [](std::string_view unit, std::size_t times) {
        std::string out;
        for (std::size_t i = 0; i < times; ++i) out += unit;
        return out;
    };
    // The inputs are about a megabyte each, for instance 17 bytes times 60,000. In the last one
    // the first start finds no alt= on its way to the single >, and counting it uses up everything
    // to that point, so 110,000 starts give 1.
    struct Case {
        const char* name;
        std::string html;
        int images;
    } cases[] = {
        {"a megabyte of images without alt", repeated("<img src=\"a.png\">", 60'000), 60'000},
        {"a megabyte of tags that never close", repeated("<img ", 200'000), 0},
        {"a megabyte of tags that close at the end", repeated("<img alt ", 110'000) + ">", 1},
    };
    WebInspectorModel quiet;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This markup has no title or description, so other findings turn up as well. Only the
        // image finding is picked out, and "none" stands for its absence.
        std::string said = "none";
        for (const SiteAuditIssue& issue : SiteAuditor::audit(c.html, quiet)) {
            if (issue.title == "Images missing alt text") said = issue.detail;
        }
        EXPECT_EQ(said, c.images == 0 ? std::string("none")
                                      : std::to_string(c.images) +
                                            " image tag(s) have no alt text.");
    }
}

TEST(SiteAuditor, SlowLoadStartsAbove3000) {
    const std::string page =
        R"(<title>t</title><meta name="description"><meta property="og:title">)";
    // The limit itself is still acceptable: 3000 gives no finding and 3001 gives one.
    for (int load : {3000, 3001}) {
        WebInspectorModel model;
        model.ingest(Json{{"type", "performance"}, {"loadTime", load}});
        const auto issues = SiteAuditor::audit(page, model);
        EXPECT_EQ(issues[0].title, load == 3000 ? "No major issues" : "Slow load") << load;
    }
}

// Empty markup gives three findings, enough to compare two runs pair by pair. The titles agree in
// order, but the identifier takes part in equality, so issues from separate runs differ even when
// they report the same thing.
TEST(SiteAuditor, EveryRunMakesNewIdentifiers) {
    WebInspectorModel quiet;
    const auto first = SiteAuditor::audit("", quiet);
    const auto second = SiteAuditor::audit("", quiet);
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(second.size(), 3u);
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].title, second[i].title);
        EXPECT_NE(first[i].id, second[i].id);
        EXPECT_NE(first[i], second[i]);
    }
}

TEST(SiteAuditor, SeverityRawValues) {
    EXPECT_EQ(severityFromRaw("Critical"), SiteAuditIssue::Severity::Critical);
    EXPECT_EQ(severityFromRaw("Info"), SiteAuditIssue::Severity::Info);
    // Names are matched with exact case, and an unknown name gives an empty result instead of a
    // default severity.
    EXPECT_FALSE(severityFromRaw("critical"));
    EXPECT_FALSE(severityFromRaw("Error"));
}

}  // namespace
}  // namespace qv
