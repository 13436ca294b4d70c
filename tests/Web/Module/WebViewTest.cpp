/*
 * Checks, on a live WebKitGTK view, what a page reports to the controller's inspector and which
 * loads the view allows, replaces or times out. A typical test opens a fixture page, waits for its
 * load and timing sample, acts through a script or click, then reads the inspector. Reports and
 * navigation decisions arrive later, on the main loop, so a test that expects nothing more to
 * happen first sends a marker the same way and waits for it: a console line for reports, a
 * held-back load for navigations. The inspector outlasts single views, which is why several tests
 * check that it is emptied.
 */
#include "Web/Module/WebView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Web/Module/WebPreviewFixture.h"

namespace qv {
namespace {

using test::spinUntil;

class WebViewTest : public test::WebPreviewTest {
protected:
    // Returns copies in the order the store holds them. Tests compare the whole vector, so an
    // extra or repeated line of that level fails them as surely as a missing one.
    std::vector<std::string> consoleTexts(ConsoleLog::Level level) const {
        std::vector<std::string> out;
        for (const ConsoleLog& log : inspector().consoleLogs()) {
            if (log.level == level) out.push_back(log.text);
        }
        return out;
    }

    // Logs `marker` from the page and waits until the store has it. The page reports everything
    // over one channel in order, so what it reported before has been taken in too.
    bool earlierReportsTakenIn(const std::string& marker) {
        // The marker is pasted into a quoted script string, so it must hold no quote or backslash.
        // It must also be new to the store, or the search below succeeds on the old line without
        // waiting. The marker stays in the store as one more Log line, which tests that count
        // lines have to add in.
        evaluate("console.log('" + marker + "'); 1");
        return test::waitFor(
            [&] {
                const auto logs = consoleTexts(ConsoleLog::Level::Log);
                return std::find(logs.begin(), logs.end(), marker) != logs.end();
            },
            "the page's line " + marker, kPageTimeout);
    }

    // Takes part in the view's navigation decisions after the page's own handler: notes every
    // address that handler let through, and holds back every load of kHeldBack. Decisions come
    // in the order the navigations started, so once a held-back load started after something
    // has been decided on, whatever that something started has been decided on too.
    void watchNavigations() {
        // Needs the view that open() made, and a later open() makes another view that this handler
        // is not connected to. GLib runs handlers in the order they were connected, and one that
        // returns TRUE ends the emission, so an address the page's own handler has settled never
        // gets here.
        g_signal_connect(view->webKitView(), "decide-policy",
                         G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type, gpointer self) -> gboolean {
                             // The signal is also emitted for responses, whose decision object is
                             // of another class, so the cast below is valid only after this check.
                             // FALSE leaves such decisions to WebKit.
                             if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
                                 return FALSE;
                             }
                             auto* test = static_cast<WebViewTest*>(self);
                             WebKitURIRequest* request = webkit_navigation_action_get_request(
                                 webkit_navigation_policy_decision_get_navigation_action(
                                     WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
                             const std::string address = webkit_uri_request_get_uri(request);
                             if (address == test->server.url(kHeldBack)) {
                                 ++test->heldBack_;
                                 // Ignoring the decision drops the load and leaves the current
                                 // document in place, so the test can go on running scripts in it.
                                 // TRUE tells WebKit that the decision has been made here.
                                 webkit_policy_decision_ignore(decision);
                                 return TRUE;
                             }
                             test->letThrough_.push_back(address);
                             return FALSE;
                         }),
                         this);
    }

    // Has `start` begin a load of kHeldBack and waits until it has been decided on.
    bool laterNavigationDecided(const std::function<void()>& start) {
        // Waits for a rise over the count at the start, not for a fixed number, so a test can call
        // this more than once: the first call waits for 0 to become 1, the second for 1 to become
        // 2. Without watchNavigations() beforehand nothing raises the count and the wait runs out.
        const int before = heldBack_;
        start();
        return test::waitFor([&] { return heldBack_ > before; },
                             "the decision on a later navigation", kPageTimeout);
    }

    // A bare path: scripts assign it to location.href, where it resolves against the page's own
    // origin, while the policy handler compares the full server address.
    static constexpr const char* kHeldBack = "/held-back";
    // Filled from the moment watchNavigations() is called. The tests call it after the first page
    // has loaded, so that page's own load is not in here and an empty list means no later
    // navigation got through.
    std::vector<std::string> letThrough_;
    int heldBack_ = 0;

    // Gives the first match or null. The method is compared with its case, so "GET" and "get" for
    // one address are different records. The pointer leads into the inspector's list: don't keep
    // it across a wait, during which new reports can change that list.
    const NetworkRequest* request(const std::string& method, const std::string& url) const {
        for (const NetworkRequest& r : inspector().networkRequests()) {
            if (r.method == method && r.url == url) return &r;
        }
        return nullptr;
    }
};

TEST_F(WebViewTest, ConsoleLinesOfEveryLevelAndUncaughtErrors) {
    open(server.url("/console.html"));
    ASSERT_TRUE(waitForPage("/console.html"));
    // The load being finished does not mean that the console lines are in, so the test waits for
    // the third error before it compares the lists.
    ASSERT_TRUE(spinUntil([&] { return inspector().errorCount() >= 3; }, kPageTimeout));

    EXPECT_EQ(consoleTexts(ConsoleLog::Level::Log),
              (std::vector<std::string>{R"(a 1 {"b":2} null)"}));
    EXPECT_EQ(consoleTexts(ConsoleLog::Level::Info), (std::vector<std::string>{""}));
    EXPECT_EQ(consoleTexts(ConsoleLog::Level::Warn),
              (std::vector<std::string>{"careful undefined true"}));
    const auto errors = consoleTexts(ConsoleLog::Level::Error);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "[object Object]") << "a cyclic object is written with String";
    EXPECT_EQ(errors[1], "error @ :") << "an error event without message, file or line";
    const std::string uncaughtPrefix = "Error: kaboom @ " + server.url("/console.html") + ":";
    EXPECT_TRUE(errors[2].starts_with(uncaughtPrefix)) << errors[2];
    EXPECT_GT(errors[2].size(), uncaughtPrefix.size()) << "the line number follows";
}

// A page logging in a loop: its lines leave in a few batches, the oldest it cannot hold while they
// wait are let go and counted in the page, and the last line and every error still arrive.
TEST_F(WebViewTest, APageLoggingInALoopPostsFewBatchesAndCountsWhatItLetGo) {
    open(server.url("/console.html"));
    ASSERT_TRUE(waitForPage("/console.html"));
    ASSERT_TRUE(spinUntil([&] { return inspector().errorCount() >= 3; }, kPageTimeout));
    // Takes in what the page still had to report, so that neither the error count below nor the
    // message counter picks up lines from before the flood.
    ASSERT_TRUE(earlierReportsTakenIn("settled"));
    const int errorsBefore = inspector().errorCount();
    int posted = 0;
    WebKitUserContentManager* manager =
        webkit_web_view_get_user_content_manager(view->webKitView());
    // Counts messages, not lines: this handler runs beside the application's own on the same
    // channel, and one message can carry a whole batch.
    const gulong counting =
        g_signal_connect(manager, "script-message-received::qvInspector",
                         G_CALLBACK(+[](WebKitUserContentManager*, JSCValue*, gpointer count) {
                             ++*static_cast<int*>(count);
                         }),
                         &posted);
    constexpr int kLines = 30'000;
    // Numbers divisible by 10 are errors, so 30,000 lines make 3,000 errors and 27,000 logs. The
    // last one, "flood 29999", is a log line, and its arrival at the back of the store marks the
    // end of the flood.
    evaluate("for (let i = 0; i < " + std::to_string(kLines) +
             "; i++) (i % 10 === 0 ? console.error : console.log)('flood ' + i); 1");
    const std::string last = "flood " + std::to_string(kLines - 1);
    ASSERT_TRUE(spinUntil(
        [&] {
            const auto& logs = inspector().consoleLogs();
            return !logs.empty() && logs.back().text == last;
        },
        kPageTimeout));
    g_signal_handler_disconnect(manager, counting);
    // The bound is 1,500 messages for 30,000 lines, an average of more than 20 lines in each.
    // Lines must have been dropped as well, yet the error count has to rise by the full 3,000.
    EXPECT_LT(posted, kLines / 20) << "one message per line";
    EXPECT_GT(inspector().droppedMessages(), 0u);
    EXPECT_EQ(inspector().errorCount() - errorsBefore, kLines / 10);
}

// A line the page writes out at six characters for each of its own (control characters) makes a
// message past the size read at once: the line and the ones after it are still kept.
TEST_F(WebViewTest, ALineOfEscapedCharactersIsKept) {
    open(server.url("/console.html"));
    ASSERT_TRUE(waitForPage("/console.html"));
    ASSERT_TRUE(earlierReportsTakenIn("settled"));
    const int errorsBefore = inspector().errorCount();
    evaluate("console.error('\\u0001'.repeat(65536)); console.warn('after'); 1");
    ASSERT_TRUE(spinUntil(
        [&] {
            const auto warnings = consoleTexts(ConsoleLog::Level::Warn);
            return !warnings.empty() && warnings.back() == "after";
        },
        kPageTimeout));
    const auto errors = consoleTexts(ConsoleLog::Level::Error);
    ASSERT_FALSE(errors.empty());
    // The stored line is cut to the store's limit. That limit counts the decoded text, where each
    // of these characters is one byte, not the six-character escapes.
    EXPECT_EQ(errors.back(), std::string(WebInspectorModel::kMaxConsoleLineBytes, '\x01'));
    EXPECT_EQ(inspector().errorCount() - errorsBefore, 1);
}

TEST_F(WebViewTest, FetchAndXhrRecords) {
    open(server.url("/network.html"));
    ASSERT_TRUE(waitForPage("/network.html"));
    // Seven is the five records listed below plus a second GET of /data.json and a second refused
    // request.
    ASSERT_TRUE(spinUntil([&] { return inspector().networkRequests().size() >= 7; }, kPageTimeout));
    ASSERT_TRUE(spinUntil(
        [&] {
            const auto logs = consoleTexts(ConsoleLog::Level::Log);
            return std::find(logs.begin(), logs.end(), "rejected TypeError") != logs.end();
        },
        kPageTimeout))
        << "the page's own promise still rejects";

    // Has to be the same text that the fixture serves at /data.json. It is 17 bytes long.
    const std::string dataSize = std::to_string(std::string(R"({"items":[1,2,3]})").size());
    struct Expected {
        std::string method;
        std::string url;
        std::int64_t status;
        std::optional<std::int64_t> size;
    };
    // Addresses and methods are not brought to one form: the GETs to the server stay relative, the
    // POST has its full address, and "get" stays in lower case. Status 0 stands for a request that
    // got no response, here because the connection to port 1 is refused.
    const std::vector<Expected> expected = {
        {"GET", "/data.json", 200, std::stoll(dataSize)},
        {"GET", "/missing", 404, std::nullopt},
        {"GET", "http://127.0.0.1:1/nothing", 0, std::nullopt},
        {"POST", server.url("/data.json"), 200, std::stoll(dataSize)},
        {"get", "/missing", 404, std::nullopt},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.method + " " + e.url);
        const NetworkRequest* r = request(e.method, e.url);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->status, e.status);
        EXPECT_EQ(r->sizeBytes, e.size);
        ASSERT_TRUE(r->durationMs);
        EXPECT_GE(*r->durationMs, 0);
    }
    // The XMLHttpRequest to /data.json and the refused one are reported too.
    int xhrData = 0;
    int refused = 0;
    for (const NetworkRequest& r : inspector().networkRequests()) {
        xhrData += r.method == "GET" && r.url == "/data.json";
        refused += r.url == "http://127.0.0.1:1/nothing" && r.status == 0;
    }
    // request() stops at its first match and cannot show a second record, hence the counting: one
    // from fetch and one from XMLHttpRequest for each of the two addresses.
    EXPECT_EQ(xhrData, 2);
    EXPECT_EQ(refused, 2);
}

// The handler is connected before open() so that it sees the first sample. waitForPage() returns
// as soon as one sample is there, so the marker line is what gives a second one the chance to
// arrive and be counted.
TEST_F(WebViewTest, OneTimingSamplePerDocument) {
    int samples = 0;
    // Counts the page's samples, not the store emptying itself for the new view.
    browser->inspector()->signalPerformance().connect(
        [&] { samples += inspector().performance().loadTimeMs.has_value(); });
    open(server.url("/console.html"));
    ASSERT_TRUE(waitForPage("/console.html"));
    ASSERT_TRUE(earlierReportsTakenIn("after the sample"));
    EXPECT_EQ(samples, 1);
    const PerformanceMetrics& timing = inspector().performance();
    ASSERT_TRUE(timing.loadTimeMs);
    ASSERT_TRUE(timing.domReadyMs);
    EXPECT_GE(*timing.loadTimeMs, *timing.domReadyMs);
}

TEST_F(WebViewTest, FramesReportIntoTheSameStore) {
    open(server.url("/frames.html"));
    ASSERT_TRUE(waitForPage("/frames.html"));
    // The frame loads as a document of its own, so its warning is waited for separately. The exact
    // lists below then show that each document's line was stored once.
    ASSERT_TRUE(spinUntil([&] { return inspector().warnCount() == 1; }, kPageTimeout));
    EXPECT_EQ(consoleTexts(ConsoleLog::Level::Warn), (std::vector<std::string>{"from frame"}));
    EXPECT_EQ(consoleTexts(ConsoleLog::Level::Log), (std::vector<std::string>{"from top"}));
}

TEST_F(WebViewTest, PickingReportsTheClickedElement) {
    open(server.url("/picking.html"));
    ASSERT_TRUE(waitForPage("/picking.html"));
    watchNavigations();
    // The switch reaches the page as a script of its own, ahead of the clicks' scripts.
    browser->inspector()->setInspectMode(true);

    struct Case {
        const char* selector;
        InspectedElement expected;
    };
    // The cases fix how an element is named. One with an id is named by that id alone; otherwise
    // the path runs down from body, even through a parent that has an id. A step takes at most two
    // classes: #main has "card big primary", but its span's path says div.card.big. XPath
    // positions count from 1 among siblings of the same tag. The last field is empty because the
    // styles are cleared before comparing.
    const std::vector<Case> cases = {
        {"div:nth-of-type(2) > p",
         {"p", "", "", "body > div > p", "/html[1]/body[1]/div[2]/p[1]", ""}},
        {"#main", {"div", "main", "card big primary", "#main", R"(//*[@id="main"])", ""}},
        {"#main span",
         {"span", "", "   ", "body > div.card.big > span", "/html[1]/body[1]/div[3]/span[1]", ""}},
        {"section em",
         {"em", "", "", "body > section.card.big > em", "/html[1]/body[1]/section[1]/em[1]", ""}},
        {"#away", {"a", "away", "", "#away", R"(//*[@id="away"])", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        const auto clicked = await(browser->click(c.selector, Cancellable()));
        ASSERT_TRUE(clicked);
        // The inspector keeps the previous case's element until the new report comes. The expected
        // selectors all differ, so waiting for this one cannot end on the old pick.
        ASSERT_TRUE(spinUntil(
            [&] {
                const auto& picked = inspector().inspectedElement();
                return picked && picked->selector == c.expected.selector;
            },
            kPageTimeout));
        InspectedElement picked = *inspector().inspectedElement();
        EXPECT_TRUE(picked.styles.starts_with("display:")) << picked.styles;
        EXPECT_TRUE(picked.styles.ends_with(";")) << picked.styles;
        // Computed values such as the colour can differ between machines, so the styles are
        // checked by their shape alone and then left out of the comparison.
        EXPECT_NE(picked.styles.find("; position:static; color:rgb("), std::string::npos);
        picked.styles.clear();
        EXPECT_EQ(picked, c.expected);
    }
    // The click on the link was cancelled: no navigation, and the page's handler never saw it.
    ASSERT_TRUE(laterNavigationDecided([&] {
        // The timer starts the navigation after the evaluated script has returned, so evaluate()
        // has its result before the page begins to leave.
        evaluate("setTimeout(function () { location.href = '" + std::string(kHeldBack) +
                 "'; }, 0); 1");
    }));
    EXPECT_EQ(letThrough_, std::vector<std::string>{});
    EXPECT_EQ(view->page()->currentUrl(), server.url("/picking.html"));
    // The strict comparison gives "false" when the page never set the flag, too, and String turns
    // it into text that evaluate() can return.
    EXPECT_EQ(evaluate("String(window.pageSawClick === true)"), "false");
}

TEST_F(WebViewTest, PickingSwitches) {
    open(server.url("/picking.html"));
    ASSERT_TRUE(waitForPage("/picking.html"));
    int picks = 0;
    browser->inspector()->signalInspectedElement().connect([&picks] { ++picks; });

    // Switching off before it was ever on makes the overlay and leaves it hidden.
    evaluate("window.__qvSetInspect(false)");
    // The overlay is appended to the root element, after body, which makes it the last child.
    EXPECT_EQ(evaluate("document.documentElement.lastElementChild.style.display"), "none");

    evaluate("window.__qvSetInspect(true); window.__qvSetInspect(true)");
    ASSERT_TRUE(await(browser->click("#main", Cancellable())));
    // Waiting for the first pick alone would not reveal a double report. The marker that follows
    // is logged after the click, so a second pick from that click would have been counted by then.
    test::waitFor([&] { return picks >= 1; }, "the pick's report");
    ASSERT_TRUE(earlierReportsTakenIn("after the first click"));
    EXPECT_EQ(picks, 1) << "switching on twice reports each click once";

    evaluate("window.__qvSetInspect(false)");
    ASSERT_TRUE(await(browser->click("#main", Cancellable())));
    ASSERT_TRUE(earlierReportsTakenIn("after the second click"));
    EXPECT_EQ(picks, 1);
    // With picking off, the click reaches the page's own handler, unlike a click made while
    // picking is on.
    EXPECT_EQ(evaluate("String(window.pageSawClick === true)"), "true");
}

TEST_F(WebViewTest, ReloadEmptiesTheStoreAndKeepsPicking) {
    WebView& webView = open(server.url("/console.html"));
    ASSERT_TRUE(waitForPage("/console.html"));
    ASSERT_TRUE(spinUntil([&] { return inspector().errorCount() >= 3; }, kPageTimeout));
    const size_t lines = inspector().consoleLogs().size();

    webView.update();
    EXPECT_EQ(inspector().consoleLogs().size(), lines) << "same URL and token: nothing happens";

    browser->inspector()->setInspectMode(true);
    // A new token reloads the same address. The checks below run before the main loop turns again,
    // so the store has to be emptied within this call. Clearing the timing sample matters to
    // waitForPage() as well, which would otherwise be satisfied by the old document's sample.
    webView.setReloadToken(Uuid::generate());
    EXPECT_TRUE(inspector().consoleLogs().empty());
    EXPECT_FALSE(inspector().performance().loadTimeMs);
    ASSERT_TRUE(waitForPage("/console.html"));
    ASSERT_TRUE(spinUntil([&] { return inspector().errorCount() >= 3; }, kPageTimeout));
    test::waitFor([&] { return inspector().consoleLogs().size() >= lines; },
                  "the reloaded page's console lines", kPageTimeout);
    ASSERT_TRUE(earlierReportsTakenIn("after the reload"));
    // The extra line is the marker. Had the old lines been kept, or the new document reported
    // twice, the count would be higher.
    EXPECT_EQ(inspector().consoleLogs().size(), lines + 1);

    // The switch is still on, so the new document picks as the old one did.
    EXPECT_TRUE(inspector().inspectMode());
    int picks = 0;
    browser->inspector()->signalInspectedElement().connect([&picks] { ++picks; });
    ASSERT_TRUE(await(browser->click("p", Cancellable())));
    ASSERT_TRUE(spinUntil([&] { return picks == 1; }, kPageTimeout));
    ASSERT_TRUE(inspector().inspectedElement());
    EXPECT_EQ(inspector().inspectedElement()->tag, "p");

    // Switched off, later documents no longer pick.
    browser->inspector()->setInspectMode(false);
    // Loads a new document while the switch is off, and clears the element picked before, so a
    // pick seen after the next click could only come from this document.
    webView.setReloadToken(Uuid::generate());
    ASSERT_TRUE(waitForPage("/console.html"));
    ASSERT_TRUE(await(browser->click("p", Cancellable())));
    ASSERT_TRUE(earlierReportsTakenIn("after the click"));
    EXPECT_FALSE(inspector().inspectedElement()) << "the reload cleared it and nothing picked";

    webView.setUrl(server.url("/frames.html"));
    EXPECT_TRUE(inspector().consoleLogs().empty());
    ASSERT_TRUE(waitForPage("/frames.html"));
}

TEST_F(WebViewTest, ALoadReplacedByAnotherIsNoFailure) {
    WebView& webView = open(server.url("/console.html"));
    std::vector<std::string> failures;
    webView.signalLoadFailed().connect([&failures](const std::string& message, const std::string&) {
        failures.push_back(message);
    });
    // The first load is still going when the second one cancels it.
    webView.setUrl(server.url("/frames.html"));
    // The replaced load ends, failed or not, when the new one starts: before the new page loads.
    ASSERT_TRUE(waitForPage("/frames.html"));
    // GoogleTest evaluates the streamed message only when the check fails, so front() is not
    // called on an empty list.
    EXPECT_TRUE(failures.empty()) << failures.front();
    // The browser's address follows the page, so readers know whose records the store holds.
    EXPECT_EQ(browser->currentURL(), server.url("/frames.html"));
}

TEST_F(WebViewTest, OnlyALoadStoppedByTheTimeLimitIsATimeOut) {
    server.route("GET", "/stalled.html", [](const test::FakeRequest&) {
        test::FakeResponse late = test::FakeResponse::text(200, "<p>late</p>", "text/html");
        // Far longer than the 300 ms limit set below, so the limit ends the load before any answer
        // comes.
        late.delay = std::chrono::seconds(5);
        return late;
    });
    WebView& webView = open(server.url("/console.html"));
    ASSERT_TRUE(waitForPage("/console.html"));
    std::vector<std::pair<std::string, std::string>> failures;
    webView.signalLoadFailed().connect(
        [&failures](const std::string& message, const std::string& address) {
            failures.emplace_back(message, address);
        });
    // Set only after the first page is up, so that page's load does not run under the short limit.
    // It is raised again before the last load for the same reason.
    webView.page()->setLoadTimeLimit(std::chrono::milliseconds(300));
    webView.setUrl(server.url("/stalled.html"));
    ASSERT_TRUE(spinUntil([&] { return !failures.empty(); }, kPageTimeout));
    EXPECT_EQ(failures.front().first, WebView::kTimedOutMessage);
    EXPECT_EQ(failures.front().second, server.url("/stalled.html"));
    // The stopped load has ended for good before the next one finishes.
    webView.page()->setLoadTimeLimit(kPageTimeout);
    webView.setUrl(server.url("/console.html"));
    ASSERT_TRUE(waitForPage("/console.html"));
    // Still one failure: the stopped load was reported once, and neither its end nor the load
    // after it added another.
    EXPECT_EQ(failures.size(), 1u);
}

TEST_F(WebViewTest, WithoutAnAddressShowsTheEmptyPage) {
    open(std::nullopt);
    // waitForPage() does not fit here, since it compares against an address on the fake server.
    ASSERT_TRUE(
        spinUntil([&] { return !webkit_web_view_is_loading(view->webKitView()); }, kPageTimeout));
    EXPECT_EQ(view->page()->currentUrl(), "about:blank");
    EXPECT_EQ(browser->page(), view->page());
}

TEST_F(WebViewTest, ANewViewStartsWithEmptyRecords) {
    open(server.url("/console.html"));
    ASSERT_TRUE(waitForPage("/console.html"));
    ASSERT_TRUE(spinUntil([&] { return inspector().errorCount() >= 3; }, kPageTimeout));
    const int errors = inspector().errorCount();
    // The screen is made again, as on each switch back to it: the same page, counted once.
    open(server.url("/console.html"));
    // The second open() destroyed the first window and its view, but the controller and its
    // inspector are the same. If the old records were kept, 3 errors would become 6. The wait
    // below accepts more than expected, so that the exact check after the marker can catch this.
    ASSERT_TRUE(waitForPage("/console.html"));
    test::waitFor([&] { return inspector().errorCount() >= errors; }, "the new view's errors",
                  kPageTimeout);
    ASSERT_TRUE(earlierReportsTakenIn("after the errors"));
    EXPECT_EQ(inspector().errorCount(), errors);
}

TEST_F(WebViewTest, TheLatestViewIsTheOneTheAgentDrives) {
    WebView& first = open(server.url("/console.html"));
    auto firstPage = first.page();
    ASSERT_TRUE(waitForPage("/console.html"));
    EXPECT_EQ(browser->page(), firstPage);

    // A window of its own, because open() would replace the first one, and this test needs both
    // views alive.
    Gtk::Window other;
    auto* second =
        Gtk::make_managed<WebView>(browser, server.url("/frames.html"), Uuid::generate());
    other.set_child(*second);
    other.present();
    EXPECT_EQ(browser->page(), second->page());

    // An update makes a view the driven one again, even though another was created after it.
    first.update();
    EXPECT_EQ(browser->page(), firstPage);

    // Destroys the first view, so neither `first` nor the fixture's `view` may be used from here
    // on; TearDown looks at `window` before it touches `view`. The test's own reference to the
    // page has to go too, as it would keep the page alive.
    window.reset();
    firstPage.reset();
    test::waitFor([&] { return browser->page() == nullptr; }, "the closed preview let go");
    EXPECT_EQ(browser->page(), nullptr) << "a closed preview is not driven";
    second->update();
    EXPECT_EQ(browser->page(), second->page());
}

TEST_F(WebViewTest, PagesCanOnlyGoToWebAddresses) {
    open(server.url("/agent.html"));
    ASSERT_TRUE(waitForPage("/agent.html"));
    watchNavigations();
    ASSERT_TRUE(await(browser->click("#local", Cancellable())));
    evaluate("location.href = 'file:///etc/hostname'; 1");
    ASSERT_TRUE(laterNavigationDecided([&] {
        evaluate("setTimeout(function () { location.href = '" + std::string(kHeldBack) +
                 "'; }, 0); 1");
    }));
    EXPECT_EQ(letThrough_, std::vector<std::string>{});
    EXPECT_EQ(view->page()->currentUrl(), server.url("/agent.html"));
    EXPECT_EQ(evaluate("location.protocol"), "http:");

    // Loads that the application itself starts are held to the same rule.
    view->page()->load("file:///etc/hostname");
    // The marker load is started through WebKit directly, from the application's side like the
    // refused load before it, and so needs the full address instead of a path.
    ASSERT_TRUE(laterNavigationDecided(
        [&] { webkit_web_view_load_uri(view->webKitView(), server.url(kHeldBack).c_str()); }));
    EXPECT_EQ(letThrough_, std::vector<std::string>{});
    // The view shows a load it was asked for until that load is refused.
    EXPECT_TRUE(
        test::waitFor([&] { return view->page()->currentUrl() == server.url("/agent.html"); },
                      "the view's address back on the page", kPageTimeout));

    for (const char* allowed : {"http://a.test/", "https://a.test/x", "about:blank"}) {
        EXPECT_TRUE(WebKitPage::isAllowedNavigation(allowed)) << allowed;
    }
    // Being allowed depends on more than a familiar beginning: about:blank passes but about:config
    // does not, and a blob address is refused even with a web origin inside it.
    for (const char* refused : {"file:///etc/hostname", "data:text/html,x", "javascript:1",
                                "about:config", "blob:http://a.test/1", ""}) {
        EXPECT_FALSE(WebKitPage::isAllowedNavigation(refused)) << refused;
    }
}

}  // namespace
}  // namespace qv
