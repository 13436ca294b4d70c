/*
 * Drives a BrowserController against pages from the fixture's server: reading, screenshots,
 * navigation, clicking, typing, evaluating scripts and auditing. The calls act on whichever page
 * is loaded, so each test opens one and waits for it first. Outcomes come back through await as a
 * value or a BrowserError, and the tests pin down which is which: a selector that matches nothing
 * is an ordinary answer, while a script that throws is an error. What the page did meanwhile is
 * read from the inspector, which the audit and the debug brief build on.
 */
#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Models/DebugBrief.h"
#include "Services/Inspection/BrowserController.h"
#include "Services/Inspection/SiteAuditor.h"
#include "Web/Module/WebPreviewFixture.h"

namespace qv {
namespace {

using test::liveInspectionFixture;
using test::spinFor;
using test::spinUntil;

class WebBrowserControllerTest : public test::WebPreviewTest {
protected:
    // An ASSERT in a helper leaves only the helper, so callers wrap this in
    // ASSERT_NO_FATAL_FAILURE to stop when the page did not load.
    void openAgentPage() {
        open(server.url("/agent.html"));
        ASSERT_TRUE(waitForPage("/agent.html"));
    }

    // Nobody holds the Cancellable passed here, so the script is never cancelled and the result is
    // its own value or error.
    BrowserResult<std::string> run(std::string script) {
        return await(browser->evaluate(std::move(script), Cancellable()));
    }
};

TEST_F(WebBrowserControllerTest, LookAtThePage) {
    ASSERT_NO_FATAL_FAILURE(openAgentPage());
    const std::string summary = await(browser->snapshotSummary(Cancellable()));
    // Load time differs from run to run, so the expected text takes it from the inspector. The
    // page must have finished loading, or there is no value to dereference.
    const std::string load = std::to_string(*inspector().performance().loadTimeMs);
    // The blank lines between the heading and the paragraph collapse into one line feed.
    EXPECT_EQ(summary,
              "URL: " + server.url("/agent.html") +
                  "\nTitle: Agent page\nConsole: 0 error(s), 0 warning(s)\nLoad time: " + load +
                  "ms\nVisible text (truncated):\nWelcome\nSecond paragraph\n" + "Go   local file");
}

TEST_F(WebBrowserControllerTest, ScreenshotIsAPngThatDecodes) {
    ASSERT_NO_FATAL_FAILURE(openAgentPage());
    const auto png = await(browser->screenshotPNG(Cancellable()));
    ASSERT_TRUE(png);
    // A PNG starts with an eight-byte signature; more than that must be there before bytes 1 to 3
    // are read.
    ASSERT_GT(png->size(), 8u);
    EXPECT_EQ(std::string(png->begin() + 1, png->begin() + 4), "PNG");
    GBytes* bytes = g_bytes_new(png->data(), png->size());
    GError* error = nullptr;
    GdkTexture* texture = gdk_texture_new_from_bytes(bytes, &error);
    // The texture keeps its own reference if it needs the bytes, so this one is given up at once,
    // before an ASSERT could leave the test and leak it.
    g_bytes_unref(bytes);
    ASSERT_NE(texture, nullptr) << (error ? error->message : "");
    EXPECT_GT(gdk_texture_get_width(texture), 0);
    EXPECT_GT(gdk_texture_get_height(texture), 0);
    g_object_unref(texture);
}

TEST_F(WebBrowserControllerTest, NavigateGoesToWebAddressesOnly) {
    ASSERT_NO_FATAL_FAILURE(openAgentPage());
    EXPECT_FALSE(browser->navigate("file:///etc/hostname"));
    EXPECT_FALSE(browser->navigate("javascript:document.title='x'"));
    EXPECT_TRUE(browser->navigate(server.url("/picking.html")));
    // Read before the wait: currentURL already names the new address while its page is still
    // loading.
    EXPECT_EQ(browser->currentURL(), server.url("/picking.html"));
    ASSERT_TRUE(waitForPage("/picking.html"));
    EXPECT_EQ(run("document.title").value_or(""), "Picking");

    // An https address is accepted and starts a load, whatever becomes of it.
    EXPECT_TRUE(browser->navigate("https://127.0.0.1:1/"));
    // Checked at once, without waiting for a page, so nothing needs to answer on that port.
    EXPECT_EQ(browser->currentURL(), "https://127.0.0.1:1/");
}

TEST_F(WebBrowserControllerTest, ClickAndType) {
    ASSERT_NO_FATAL_FAILURE(openAgentPage());
    EXPECT_EQ(await(browser->click("#go", Cancellable())).value_or(""), "clicked <button>");
    EXPECT_EQ(run("document.title").value_or(""), "Clicked");
    EXPECT_EQ(await(browser->click("#nowhere", Cancellable())).value_or(""), "not found");
    // Quotes, backslashes and line breaks reach querySelector unchanged.
    EXPECT_EQ(await(browser->click(R"([data-x='q"b\\c'])"
                                   "\n",
                                   Cancellable()))
                  .value_or(""),
              "clicked <button>");

    // This selector does not parse, so querySelector throws. That has to surface as an error,
    // unlike "#nowhere", which parses and merely finds nothing.
    const auto invalid = await(browser->click("a[", Cancellable()));
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error().code, BrowserError::EvaluationFailed);
    EXPECT_TRUE(userMessage(invalid.error()).starts_with("Browser script failed: "));
    EXPECT_NE(invalid.error().detail.find("SyntaxError"), std::string::npos)
        << invalid.error().detail;

    // Line feed, quotes and backslash would each break a script that pasted the text in unescaped;
    // reading the value back shows that none was lost or altered.
    const std::string text = "first line\nsecond \"quoted\" \\ line";
    EXPECT_EQ(await(browser->type("#notes", text, Cancellable())).value_or(""),
              "typed into <textarea>");
    EXPECT_EQ(run("document.getElementById('notes').value").value_or(""), text);
    EXPECT_EQ(await(browser->type("#name", "Ada", Cancellable())).value_or(""),
              "typed into <input>");
    // Setting a field's value from a script fires no events, so typing has to send them itself:
    // one input and then one change for each field, in the order typed.
    EXPECT_EQ(run("window.events").value_or(""),
              R"(["input:notes","change:notes","input:name","change:name"])");
    EXPECT_EQ(await(browser->type("#none", "x", Cancellable())).value_or(""), "not found");
}

TEST_F(WebBrowserControllerTest, EvaluateResults) {
    ASSERT_NO_FATAL_FAILURE(openAgentPage());
    struct Case {
        const char* script;
        const char* expected;
    };
    // Strings come back without quotes, booleans as 1 or 0, undefined as empty text and null as
    // "null". The dialogs return without anybody answering: confirm gives false, prompt gives
    // null, and the script after alert goes on. A null expectation marks the object, which is
    // compared as parsed JSON.
    const std::vector<Case> cases = {
        {"42", "42"},
        {"3.5", "3.5"},
        {"true", "1"},
        {"false", "0"},
        {"'text'", "text"},
        {"({a: 1, b: [1, 'two']})", nullptr},
        {"[1, 2]", "[1,2]"},
        {"undefined", ""},
        {"null", "null"},
        {"alert('hello'); 'after the alert'", "after the alert"},
        {"confirm('sure?')", "0"},
        {"prompt('name?')", "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const auto result = run(c.script);
        ASSERT_TRUE(result) << userMessage(result.error());
        if (c.expected != nullptr) {
            EXPECT_EQ(*result, c.expected);
        } else {
            EXPECT_EQ(Json::parse(*result), (Json{{"a", 1}, {"b", {1, "two"}}}));
            // No key or value in this object holds a space, so any space found would be
            // formatting.
            EXPECT_EQ(result->find(' '), std::string::npos) << "compact JSON";
        }
    }
    const auto thrown = run("throw new Error('bad thing')");
    ASSERT_FALSE(thrown);
    EXPECT_EQ(thrown.error().code, BrowserError::EvaluationFailed);
    EXPECT_NE(userMessage(thrown.error()).find("bad thing"), std::string::npos);

    // An object that contains itself has no JSON form; the result falls back to the object's plain
    // string conversion instead of an error.
    const auto cyclic = run("var o = {}; o.self = o; o");
    ASSERT_TRUE(cyclic);
    EXPECT_EQ(*cyclic, "[object Object]");
    EXPECT_FALSE(run("(function () {})")) << "a value WebKit cannot return";
}

TEST_F(WebBrowserControllerTest, AuditAndBriefFromAFixturePage) {
    open(server.url("/audit.html"));
    ASSERT_TRUE(waitForPage("/audit.html"));
    // The request is recorded on its own schedule, perhaps after the page has loaded; an audit run
    // sooner would miss it and differ from the stored findings.
    ASSERT_TRUE(spinUntil([&] { return inspector().networkRequests().size() == 1; }, kPageTimeout));
    const auto html = run("document.documentElement.outerHTML");
    ASSERT_TRUE(html);

    const std::vector<SiteAuditIssue> issues = SiteAuditor::audit(*html, inspector());
    std::string findings;
    for (const SiteAuditIssue& issue : issues) {
        // Line feeds go between findings, with none after the last, so the text compares directly
        // with the stored one.
        if (!findings.empty()) findings += '\n';
        findings +=
            "[" + std::string(rawValue(issue.severity)) + "] " + issue.title + ": " + issue.detail;
    }
    EXPECT_EQ(findings, liveInspectionFixture("web/audit.findings.txt"));

    // Filled the way the debug-brief capture fills it; timings are left out as they vary.
    DebugBrief brief;
    brief.generatedAt = now();
    brief.appVersion = "dev";
    brief.context = {"Shop",       "acme/shop",    "main",        "https://shop.example",
                     std::nullopt, "Vanilla HTML", "GitHub Pages"};
    for (const ConsoleLog& log : inspector().consoleLogs()) {
        if (log.level == ConsoleLog::Level::Error) brief.consoleErrors.push_back(log.text);
        if (log.level == ConsoleLog::Level::Warn) brief.consoleWarnings.push_back(log.text);
    }
    for (const NetworkRequest& request : inspector().networkRequests()) {
        // Requests without a status are left out, as are those below 400: a 404 is listed, a 304
        // is not.
        if (request.status && *request.status >= 400) {
            brief.failedRequests.push_back(
                {Uuid::generate(), request.method, request.url, *request.status});
        }
    }
    for (const SiteAuditIssue& issue : issues) {
        brief.audit.push_back(
            {Uuid::generate(), std::string(rawValue(issue.severity)), issue.title, issue.detail});
    }
    std::string markdown = brief.markdown(std::nullopt);
    const std::string key = "- Generated: ";
    // Points just past the label; the text from there to the end of the line is replaced, since
    // the time changes with each run.
    const size_t at = markdown.find(key) + key.size();
    markdown.replace(at, markdown.find('\n', at) - at, "<time>");
    EXPECT_EQ(markdown, liveInspectionFixture("web/audit.brief.md"));
    for (const char* secret : {"tok_live_123", "abc.def.ghi", "k-9876"}) {
        EXPECT_EQ(markdown.find(secret), std::string::npos) << secret;
        // The compact summary has no stored text to match, so this search is what holds it to the
        // same rule as the markdown.
        EXPECT_EQ(brief.compactSummary().find(secret), std::string::npos) << secret;
    }
}

}  // namespace
}  // namespace qv
