/*
 * Drives a BrowserController against a fake page and checks what it publishes, returns and
 * reports. The fixture builds one controller, one inspector feed and one page, but leaves the page
 * unregistered, so a test chooses when registerPage connects the two. Asynchronous calls go
 * through runUntilDone, which yields their result to compare. Page scripts are answered from
 * page->answers, keyed by script text, while console, network and performance records enter
 * through feed; snapshotSummary joins both sources into one text.
 */
#include "Services/Inspection/BrowserController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Core/Async.h"
#include "Support/FakeBrowserPage.h"
#include "Support/RunUntilDone.h"

namespace qv {
namespace {

using test::FakeBrowserPage;
using test::runUntilDone;

// This is a lookup key for page->answers, so it must equal the script that snapshotSummary runs,
// character for character. The doubled backslashes leave \n escapes for JavaScript to read. The
// script squeezes runs of line breaks into one, keeps at most 4000 characters and gives an empty
// string when there is no body.
constexpr const char* kVisibleText =
    "document.body ? document.body.innerText.replace(/\\n{2,}/g,'\\n').slice(0, 4000) : ''";

struct BrowserControllerTest : testing::Test {
    // Stays above browser, because members are initialised in declaration order and browser's
    // initialiser takes it.
    AppNotifications notifications;
    std::shared_ptr<BrowserController> browser = std::make_shared<BrowserController>(notifications);
    std::shared_ptr<FakeBrowserPage> page = std::make_shared<FakeBrowserPage>();

    // Puts a record straight into the inspector's model, with no message handler or main-loop turn
    // between, so it can be read as soon as this returns.
    void feed(const std::string& message) { browser->inspector()->ingest(Json::parse(message)); }
};

TEST_F(BrowserControllerTest, RegisterFollowsThePageAndPublishesOnlyChanges) {
    int published = 0;
    browser->signalCurrentURL().connect([&published] { ++published; });
    page->url = "http://127.0.0.1/a";
    browser->registerPage(page);
    EXPECT_EQ(browser->page(), page);
    EXPECT_EQ(browser->currentURL(), "http://127.0.0.1/a");
    // Registering the same page with the same address again must stay silent, so the count is
    // still 1. The second page has no address, and the change to nullopt counts as a change too,
    // which makes 2.
    browser->registerPage(page);
    EXPECT_EQ(published, 1);

    auto second = std::make_shared<FakeBrowserPage>();
    browser->registerPage(second);
    EXPECT_EQ(browser->page(), second);
    EXPECT_EQ(browser->currentURL(), std::nullopt);
    EXPECT_EQ(published, 2);

    // This was the last strong reference to the second page. Registering must not prolong a page's
    // life, so page() turns null without any unregister call.
    second.reset();
    EXPECT_EQ(browser->page(), nullptr) << "the controller holds its page weakly";
}

// With no page ever registered, the single request is followed by the full wait and then false.
// The time is checked from below only: 2900 ms over thirty waits is about 97 ms each, which shows
// that the waits really pass without failing on a slow machine.
TEST_F(BrowserControllerTest, EnsureAvailableAsksOnceAndGivesUpAfterThirtyWaits) {
    int requests = 0;
    notifications.requestAgentPreview.connect([&requests] { ++requests; });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(runUntilDone(browser->ensureAvailable(Cancellable())));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(requests, 1);
    EXPECT_GE(elapsed, std::chrono::milliseconds(2900));
}

TEST_F(BrowserControllerTest, EnsureAvailableSeesAPreviewThatRegistersWhileWaiting) {
    int requests = 0;
    // Declared outside the handler so that the timer lives on after the handler returns. It fires
    // 250 ms into the wait, well before the wait gives up, so the result is true after one
    // request.
    TimeoutSource preview;
    notifications.requestAgentPreview.connect([&] {
        ++requests;
        preview =
            TimeoutSource(std::chrono::milliseconds(250), [this] { browser->registerPage(page); });
    });
    EXPECT_TRUE(runUntilDone(browser->ensureAvailable(Cancellable())));
    EXPECT_EQ(requests, 1);
    // Already registered: true at once, without asking again.
    EXPECT_TRUE(runUntilDone(browser->ensureAvailable(Cancellable())));
    EXPECT_EQ(requests, 1);
}

// The page registers inside the signal itself. The 50 ms bound holds only if the controller looks
// for a page again right after asking, before it settles into its waits.
TEST_F(BrowserControllerTest, EnsureAvailableAnswersAtOnceWhenTheRequestRegisters) {
    notifications.requestAgentPreview.connect([this] { browser->registerPage(page); });
    EXPECT_TRUE(
        runUntilDone(browser->ensureAvailable(Cancellable()), std::chrono::milliseconds(50)));
}

// The token is cancelled before the call. An uncancelled wait takes at least 2900 ms, so finishing
// within one second shows that cancellation cuts the waits short, and the answer is still false.
TEST_F(BrowserControllerTest, CancelledWaitsStillCountAndEndQuickly) {
    Cancellable cancelled;
    cancelled.cancel();
    EXPECT_FALSE(runUntilDone(browser->ensureAvailable(cancelled), std::chrono::seconds(1)));
}

TEST_F(BrowserControllerTest, NavigateLoadsWebAddressesOnly) {
    EXPECT_FALSE(browser->navigate("https://example.test/")) << "no page registered";
    browser->registerPage(page);
    // The list covers other schemes, text with no scheme, a scheme with no host, and the empty
    // string. A refusal must leave no trace: nothing is loaded and the current address stays
    // unset.
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "data:text/html,hi",
                                "about:blank", "not a url", "example.test/page", "http://", ""}) {
        EXPECT_FALSE(browser->navigate(refused)) << refused;
    }
    EXPECT_TRUE(page->loads.empty());
    EXPECT_EQ(browser->currentURL(), std::nullopt);

    EXPECT_TRUE(browser->navigate("http://127.0.0.1:8080/x?y=1"));
    // The scheme is matched without regard to case, yet the address reaches the page as it was
    // given, capitals included. An accepted address becomes the current one at once.
    EXPECT_TRUE(browser->navigate("HTTPS://example.test/"));
    EXPECT_EQ(page->loads,
              (std::vector<std::string>{"http://127.0.0.1:8080/x?y=1", "HTTPS://example.test/"}));
    EXPECT_EQ(browser->currentURL(), "HTTPS://example.test/");
}

// Without a page, each operation fails in the form its result type allows: evaluate, click and
// type give a NotOpen error, the screenshot is nullopt, and the summary is a sentence, since it
// has no error channel.
TEST_F(BrowserControllerTest, OperationsWithoutAPage) {
    const auto notOpen = BrowserFailure{BrowserError::NotOpen, {}};
    EXPECT_EQ(runUntilDone(browser->evaluate("1", Cancellable())).error(), notOpen);
    EXPECT_EQ(runUntilDone(browser->click("a", Cancellable())).error(), notOpen);
    EXPECT_EQ(runUntilDone(browser->type("a", "b", Cancellable())).error(), notOpen);
    EXPECT_EQ(runUntilDone(browser->screenshotPNG(Cancellable())), std::nullopt);
    EXPECT_EQ(runUntilDone(browser->snapshotSummary(Cancellable())),
              "The preview browser isn't open.");
    EXPECT_EQ(userMessage(notOpen),
              "The live preview could not open. Check that this site has a valid live URL.");
    EXPECT_EQ(userMessage({BrowserError::EvaluationFailed, "SyntaxError: bad"}),
              "Browser script failed: SyntaxError: bad");
}

TEST_F(BrowserControllerTest, ClickAndTypePassDataAsArguments) {
    browser->registerPage(page);
    // Quotes, a backslash and a line break would each end or alter a string literal if they were
    // pasted into script text. Passed as JSON arguments they must arrive unchanged.
    const std::string selector = "a[title=\"x\\\"y\"]\n";
    const auto clicked = runUntilDone(browser->click(selector, Cancellable()));
    const auto typed = runUntilDone(browser->type("#f", "line one\nline \"two\"", Cancellable()));
    ASSERT_TRUE(clicked);
    ASSERT_TRUE(typed);
    ASSERT_EQ(page->calls.size(), 2u);
    EXPECT_EQ(page->calls[0].arguments, (Json{{"selector", selector}}));
    EXPECT_EQ(page->calls[1].arguments,
              (Json{{"selector", "#f"}, {"text", "line one\nline \"two\""}}));
    // No page data is ever part of the script text.
    EXPECT_EQ(page->calls[0].script.find("title"), std::string::npos);
    EXPECT_EQ(page->calls[1].script.find("line one"), std::string::npos);
}

TEST_F(BrowserControllerTest, EvaluateFailuresAndTimeLimit) {
    // A separate controller with a 100 ms limit keeps the hanging case short. A script listed in
    // page->hanging gets no answer, so that limit is what ends it.
    auto quick = std::make_shared<BrowserController>(notifications, std::chrono::milliseconds(100));
    quick->registerPage(page);
    page->answers["throw 1"] = fail(ErrorCode::InvalidData, "page.html:1:1: 1");
    page->hanging = {"while(true){}"};
    EXPECT_EQ(runUntilDone(quick->evaluate("throw 1", Cancellable())).error(),
              (BrowserFailure{BrowserError::EvaluationFailed, "page.html:1:1: 1"}));
    const auto hung = runUntilDone(quick->evaluate("while(true){}", Cancellable()));
    ASSERT_FALSE(hung);
    EXPECT_EQ(hung.error().code, BrowserError::EvaluationFailed);
    EXPECT_EQ(userMessage(hung.error()), "Browser script failed: the page did not answer in time");

    // Cancelling and running out of time share the error code EvaluationFailed; the detail text is
    // what tells them apart.
    Cancellable cancel;
    cancel.cancel();
    const auto cancelled = runUntilDone(quick->evaluate("while(true){}", cancel));
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error().detail, "cancelled");
}

TEST(BrowserControllerText, ValuesReadAsText) {
    using Kind = PageValue::Kind;
    // Each value is written as kind, text, number, boolean, and the kind decides which of them is
    // read. Whole numbers print without a decimal point (42), very large ones with an exponent
    // (1e+21), and booleans as 1 or 0. JsonText and Other pass their text through.
    struct Case {
        PageValue value;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{Kind::Undefined, "", 0, false}, ""},
        {{Kind::Text, "hello", 0, false}, "hello"},
        {{Kind::Number, "", 42, false}, "42"},
        {{Kind::Number, "", 3.5, false}, "3.5"},
        {{Kind::Number, "", -0.25, false}, "-0.25"},
        {{Kind::Number, "", 1e21, false}, "1e+21"},
        {{Kind::Boolean, "", 0, true}, "1"},
        {{Kind::Boolean, "", 0, false}, "0"},
        {{Kind::JsonText, R"({"a":1})", 0, false}, R"({"a":1})"},
        {{Kind::Other, "null", 0, false}, "null"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BrowserController::textOf(c.value), c.expected) << c.expected;
    }
}

// With no failed request and no load time recorded, those lines are left out altogether, whereas
// the console line stays and shows zeros.
TEST_F(BrowserControllerTest, SnapshotWithNothingRecorded) {
    page->answers["location.href"] = FakeBrowserPage::text("http://127.0.0.1/p");
    page->answers["document.title"] = FakeBrowserPage::text("Home");
    page->answers[kVisibleText] = FakeBrowserPage::text("Hello\nWorld");
    browser->registerPage(page);
    EXPECT_EQ(runUntilDone(browser->snapshotSummary(Cancellable())),
              "URL: http://127.0.0.1/p\nTitle: Home\nConsole: 0 error(s), 0 warning(s)\n"
              "Visible text (truncated):\nHello\nWorld");
}

TEST_F(BrowserControllerTest, SnapshotListsTheLastFiveErrorsAndFailures) {
    page->answers["location.href"] = fail(ErrorCode::InvalidData, "gone");
    page->answers["document.title"] = fail(ErrorCode::InvalidData, "gone");
    page->answers[kVisibleText] = fail(ErrorCode::InvalidData, "gone");
    browser->registerPage(page);
    // Statuses run from 400 (399 + 1) for /r1 to 406 (399 + 7) for /r7. The totals count all
    // seven, but the lists keep the newest five, oldest first: e3 to e7 and /r3 to /r7.
    for (int i = 1; i <= 7; ++i) {
        feed(R"({"type":"console","level":"error","text":"e)" + std::to_string(i) + R"("})");
        feed(R"({"type":"network","method":"GET","url":"/r)" + std::to_string(i) +
             R"(","status":)" + std::to_string(399 + i) + "}");
    }
    feed(R"({"type":"console","level":"warn","text":"w"})");
    // Status 0 and status 399 are not failures, so the total stays at 7 with 400 as the lowest
    // status counted. The warning above is likewise counted but its text is not listed.
    feed(R"({"type":"network","url":"/zero","status":0})");
    feed(R"({"type":"network","url":"/low","status":399})");
    feed(R"({"type":"performance","loadTime":812})");

    EXPECT_EQ(runUntilDone(browser->snapshotSummary(Cancellable())),
              "URL: ?\nTitle: \nConsole: 7 error(s), 1 warning(s)\n"
              "  console.error: e3\n  console.error: e4\n  console.error: e5\n"
              "  console.error: e6\n  console.error: e7\n"
              "Failed requests: 7\n"
              "  GET /r3 → 402\n  GET /r4 → 403\n  GET /r5 → 404\n  GET /r6 → 405\n"
              "  GET /r7 → 406\n"
              "Load time: 812ms\nVisible text (truncated):\n");
}

TEST_F(BrowserControllerTest, SnapshotFallsBackToTheCurrentURL) {
    // Set before registerPage, which is when the controller takes over the page's address. When
    // location.href cannot be read, the summary uses that address; the question mark appears only
    // if there is none.
    page->url = "http://127.0.0.1/known";
    page->answers["location.href"] = fail(ErrorCode::InvalidData, "gone");
    browser->registerPage(page);
    const std::string summary = runUntilDone(browser->snapshotSummary(Cancellable()));
    EXPECT_TRUE(summary.starts_with("URL: http://127.0.0.1/known\nTitle: \n")) << summary;
}

// A page that yields no image gives nullopt rather than an empty vector. Otherwise the bytes come
// back unaltered.
TEST_F(BrowserControllerTest, ScreenshotGivesThePagesPng) {
    browser->registerPage(page);
    EXPECT_EQ(runUntilDone(browser->screenshotPNG(Cancellable())), std::nullopt);
    page->png = std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'};
    EXPECT_EQ(runUntilDone(browser->screenshotPNG(Cancellable())), page->png);
}

}  // namespace
}  // namespace qv
