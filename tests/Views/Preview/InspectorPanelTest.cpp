/*
 * Runs an inspector panel in a real window over an in-memory store and checks what its three tabs
 * show. Records enter by the store's own ingest, or as raw JSON through the message handler, which
 * queues them until the main loop runs. The panel reads the store through its controller and
 * writes filter and switch changes back to it. Row and text checks see only what has been laid
 * out, so most of them settle the window after a change and before reading the widgets.
 */
#include "Views/Preview/InspectorPanel.h"

#include <gtest/gtest.h>

#include "Controllers/Preview/InspectorController.h"
#include "Controllers/Preview/InspectorFormat.h"
#include "DesignSystem/Components/LongText.h"
#include "Platform/Core/Json.h"
#include "Services/Inspection/InspectorMessageHandler.h"
#include "Support/RunUntilDone.h"
#include "Views/Preview/ConsolePanel.h"
#include "Views/Preview/NetworkPanel.h"
#include "Views/Preview/PerformancePanel.h"
#include "Views/Preview/PreviewViewKit.h"
#include "Views/Preview/SegmentedPicker.h"
#include "Views/ScreenStage.h"

namespace qv {
namespace {

using test::SizedWindow;

// Members are destroyed in reverse order, so the window lets go of the panel before the fixture
// gives up its share of the store.
class InspectorPanelTest : public testing::Test {
protected:
    // Widths and row heights come from the style sheets. The install happens once per process, so
    // repeating it for each test costs nothing.
    void SetUp() override { test::installPreviewStyles(); }

    // Goes straight into the store and skips the handler's queue, so the record is there when the
    // call returns. The panel's list may still take it in later, on the next frame.
    void console(const char* level, const std::string& text) {
        store->ingest(Json{{"type", "console"}, {"level", level}, {"text", text}});
    }
    // Takes its own copy of the fields, so the type can be added without touching the caller's
    // object.
    void request(Json fields) {
        fields["type"] = "network";
        store->ingest(fields);
    }

    // Records ingested before this call are already listed when it returns, because showing waits
    // for the layout to settle. Only the record store is supplied to the controller; the other
    // dependencies keep their defaults.
    InspectorPanel& show() {
        shown = Gtk::make_managed<InspectorPanel>(std::make_shared<InspectorController>(
            InspectorController::Dependencies{.records = store}));
        window.show(*shown);
        return *shown;
    }

    std::shared_ptr<WebInspectorModel> store = std::make_shared<WebInspectorModel>();
    SizedWindow window{900, 500};
    // Not owned here: the panel is a managed widget that lives as long as its parent, the window,
    // keeps it.
    InspectorPanel* shown = nullptr;
};

TEST_F(InspectorPanelTest, ConsoleFilterMembershipAndEmptyText) {
    console("log", "plain");
    console("info", "note");
    InspectorPanel& inspector = show();
    ConsolePanel& panel = inspector.console();
    EXPECT_EQ(inspector.tab(), InspectorPanel::Tab::Console);
    EXPECT_EQ(panel.shownRows(), 2u);

    struct Case {
        WebInspectorModel::ConsoleFilter filter;
        unsigned rows;
    };
    // Errors comes first so the list must fall from two rows to none, and Logs must then bring
    // both back.
    const Case cases[] = {
        {WebInspectorModel::ConsoleFilter::Errors, 0},
        {WebInspectorModel::ConsoleFilter::Warnings, 0},
        {WebInspectorModel::ConsoleFilter::Logs, 2},  // info is listed with the logs
        {WebInspectorModel::ConsoleFilter::All, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.filter)));
        store->setConsoleFilter(c.filter);
        // No settling here: a filter change has to reach the list at once, unlike new records,
        // which wait for a frame.
        EXPECT_EQ(panel.shownRows(), c.rows);
        EXPECT_EQ(panel.showsEmptyText(), c.rows == 0);
        EXPECT_EQ(test::showsText(panel, "No console output."), c.rows == 0);
    }

    // The picker writes the store's filter.
    panel.filterPicker().button(3).set_active(true);
    // The loop ended on All, so this press is a real change, and the fourth button stands for
    // Errors.
    EXPECT_EQ(store->consoleFilter(), WebInspectorModel::ConsoleFilter::Errors);
}

TEST_F(InspectorPanelTest, ABurstArrivesInOneSpliceAndLongLinesAreCut) {
    InspectorPanel& inspector = show();
    ConsolePanel& panel = inspector.console();
    int splices = 0;
    // Connected after the panel is shown, so the first fill is not counted. The swapped form
    // passes the counter as the first argument, which is why the handler needs no other.
    g_signal_connect_swapped(gtk_list_view_get_model(panel.listView()), "items-changed",
                             G_CALLBACK(+[](int* count) { ++*count; }), &splices);
    // Every tenth line is an error, 0, 10, 20 up to 9990, so the Errors filter later leaves at
    // most 1,000 of these plus the long line.
    for (int i = 0; i < 10'000; ++i) console(i % 10 == 0 ? "error" : "log", std::to_string(i));
    console("error", std::string(100'000, 'x'));
    EXPECT_EQ(panel.shownRows(), 0u) << "taken in on the next frame, not per report";
    SizedWindow::settle();
    EXPECT_EQ(panel.shownRows(), WebInspectorModel::kMaxConsoleLogs)
        << "the newest the store keeps";
    EXPECT_EQ(splices, 1);

    // The store keeps the line up to its bound; the row shows the first 2,000 characters and "…".
    EXPECT_EQ(store->consoleLogs().back().text.size(), WebInspectorModel::kMaxConsoleLineBytes);
    store->setConsoleFilter(WebInspectorModel::ConsoleFilter::Errors);
    SizedWindow::settle();
    // The list view sits directly in its scrolled window, and the cast two lines down depends on
    // that.
    auto* scroller = gtk_widget_get_parent(GTK_WIDGET(panel.listView()));
    auto adjustment = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroller));
    // A list view builds widgets only for rows near the visible part, so the long last line has
    // none until the list is scrolled down. The adjustment clamps the value to its last full page.
    gtk_adjustment_set_value(adjustment, gtk_adjustment_get_upper(adjustment));
    SizedWindow::settle();
    bool sawCut = false;
    // A row's text may be laid out in pieces: the whole of it is what the row holds.
    for (LongText* row : test::descendants<LongText>(panel)) {
        const std::string& text = row->text();
        // The other errors are at most four digits long, so only the long line passes. An uncut
        // one would pass too and then fail the comparison.
        if (text.size() > 1000) {
            EXPECT_EQ(text, std::string(inspector_format::kConsoleRowCharacters, 'x') + "\u2026");
            sawCut = true;
        }
    }
    // Without this the test would succeed even if the long row had never been built.
    EXPECT_TRUE(sawCut);
}

// Messages a flood pushed out of the queue unread are said in the panel; a clear forgets them.
TEST_F(InspectorPanelTest, MessagesDroppedInAFloodAreSaid) {
    InspectorPanel& inspector = show();
    ConsolePanel& panel = inspector.console();
    InspectorMessageHandler handler(store);
    // Past the queue's count bound with short lines: the bytes bound drops the same way (a core
    // test holds it), and a flood of large lines takes long to read under ASan on a busy machine.
    const std::size_t flood = InspectorMessageHandler::kMaxQueued + 100;
    // Nothing returns to the main loop between these calls, so the messages pile up past the bound
    // instead of being read one by one.
    for (std::size_t i = 0; i < flood; ++i) {
        handler.didReceive(InspectorMessageHandler::kName,
                           R"({"type":"console","level":"log","text":"line )" +
                               std::to_string(i) + R"("})");
    }
    ASSERT_TRUE(test::spinUntil([&] { return handler.queued() == 0; }));
    SizedWindow::settle();
    const std::size_t dropped = store->droppedMessages();
    // The exact number is left open; what matters is that the panel's sentence carries the same
    // number as the store.
    ASSERT_GT(dropped, 0u);
    EXPECT_TRUE(panel.showsDropped());
    EXPECT_EQ(panel.droppedText().raw(), std::to_string(dropped) + " messages dropped in a flood");
    store->reset();
    SizedWindow::settle();
    EXPECT_FALSE(panel.showsDropped());
}

TEST_F(InspectorPanelTest, AConsoleLineThatIsNotUnicodeIsListed) {
    InspectorPanel& inspector = show();
    InspectorMessageHandler handler(store);
    // In the raw literal the escape reaches the JSON parser as written. It is a high surrogate
    // without its low half, which UTF-8 cannot hold, so U+FFFD must take its place, while the tags
    // must appear as plain text and not as markup.
    handler.didReceive(InspectorMessageHandler::kName,
                       R"({"type":"console","level":"warn","text":"<b>seen</b>\ud800"})");
    ASSERT_TRUE(test::spinUntil([&] { return inspector.console().shownRows() == 1u; }));
    SizedWindow::settle();
    EXPECT_TRUE(test::showsText(inspector.console(), "<b>seen</b>\uFFFD"));
    EXPECT_EQ(store->warnCount(), 1);
}

// Each request covers a different gap: a URL without a path and with status 0, a full record with
// a query, and a URL that cannot be split and has no status.
TEST_F(InspectorPanelTest, RequestRows) {
    request(Json{{"method", "GET"}, {"url", "https://acme.example"}, {"status", 0}});
    request(Json{{"method", "POST"},
                 {"url", "https://acme.example/api/cart?x=1"},
                 {"status", 404},
                 {"duration", 87},
                 {"size", 1025}});
    request(Json{{"method", "GET"}, {"url", "not a url"}});
    InspectorPanel& inspector = show();
    inspector.setTab(InspectorPanel::Tab::Network);
    SizedWindow::settle();
    NetworkPanel& network = inspector.network();
    EXPECT_EQ(network.shownRows(), 3u);
    const auto texts = test::shownTexts(network);
    // Compares whole labels, so "0" is not satisfied by "404" or "1.0 KB".
    auto has = [&texts](const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    EXPECT_TRUE(has("acme.example"));
    EXPECT_TRUE(has("/api/cart"));
    // 1025 / 1024 is just over 1, which one decimal shows as 1.0.
    EXPECT_TRUE(has("1.0 KB"));
    EXPECT_TRUE(has("87ms"));
    EXPECT_TRUE(has("404"));
    EXPECT_TRUE(has("0"));
    EXPECT_TRUE(has("\u2026")) << "a request still without a status";
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "not a url"), 2) << "on both lines";
    EXPECT_FALSE(has("0 B")) << "no size column without a size";
}

TEST_F(InspectorPanelTest, ClearEmptiesTheRecordsButKeepsTheSwitches) {
    console("warn", "careful");
    request(Json{{"method", "GET"}, {"url", "/x"}, {"status", 200}});
    store->ingest(
        Json{{"type", "performance"}, {"loadTime", 1234}, {"domReady", 5}, {"transferKB", 7}});
    store->ingest(Json{{"type", "element"},
                       {"tag", "h1"},
                       {"id", ""},
                       {"classes", ""},
                       {"selector", "h1"},
                       {"xpath", "/html/body/h1"},
                       {"styles", ""}});
    // Both switches are set before the panel exists, so the checks before the click also prove
    // that it starts from the store's state.
    store->setInspectMode(true);
    store->setConsoleFilter(WebInspectorModel::ConsoleFilter::Warnings);
    InspectorPanel& inspector = show();
    EXPECT_TRUE(inspector.inspectSwitch().get_active());
    EXPECT_TRUE(inspector.console().showsChip());
    EXPECT_EQ(inspector.console().chipText(), "<h1>");
    EXPECT_EQ(inspector.console().shownRows(), 1u);
    EXPECT_NE(inspector.performance().valueText(0), "\u2014");

    test::click(inspector.clearButton());
    SizedWindow::settle();
    EXPECT_EQ(inspector.console().shownRows(), 0u);
    // The network list is read with its own tab in front, after a settle, so pending updates have
    // had their frame.
    inspector.setTab(InspectorPanel::Tab::Network);
    SizedWindow::settle();
    EXPECT_EQ(inspector.network().shownRows(), 0u);
    inspector.setTab(InspectorPanel::Tab::Console);
    for (std::size_t card = 0; card < 3; ++card) {
        EXPECT_EQ(inspector.performance().valueText(card), "\u2014");
    }
    EXPECT_FALSE(inspector.console().showsChip());
    EXPECT_TRUE(store->inspectMode());
    EXPECT_TRUE(inspector.inspectSwitch().get_active());
    EXPECT_EQ(store->consoleFilter(), WebInspectorModel::ConsoleFilter::Warnings);
    EXPECT_EQ(inspector.console().filterPicker().selected(), 2u);
}

TEST_F(InspectorPanelTest, TheSwitchAndTheStoreStayInStep) {
    InspectorPanel& inspector = show();
    // Each direction is checked without settling, so the switch and the store must follow each
    // other at once.
    inspector.inspectSwitch().set_active(true);
    EXPECT_TRUE(store->inspectMode());
    store->setInspectMode(false);
    EXPECT_FALSE(inspector.inspectSwitch().get_active());

    // A pick while another tab shows is waiting on the console tab.
    inspector.setTab(InspectorPanel::Tab::Performance);
    store->ingest(Json{{"type", "element"},
                       {"tag", "main"},
                       {"id", ""},
                       {"classes", ""},
                       {"selector", "main"},
                       {"xpath", "/html/body/main"},
                       {"styles", ""}});
    inspector.tabPicker().button(0).set_active(true);
    EXPECT_EQ(inspector.tab(), InspectorPanel::Tab::Console);
    // The text check counts only mapped labels, so the console tab has to be on screen before the
    // chip can be found.
    SizedWindow::settle();
    EXPECT_TRUE(test::showsText(inspector.console(), "<main>"));
}

TEST_F(InspectorPanelTest, FitsTheNarrowestPane) {
    InspectorPanel& inspector = show();
    // The agent's split gives the preview 520 points; the card takes the gutters off that.
    EXPECT_LE(test::minimumWidth(inspector), 480);
    // Each tab is measured while selected, the console first as the tab the panel opens on. The
    // 480 is 520 less 40 for the gutters.
    for (auto tab : {InspectorPanel::Tab::Network, InspectorPanel::Tab::Performance}) {
        inspector.setTab(tab);
        EXPECT_LE(test::minimumWidth(inspector), 480);
    }
}

}  // namespace
}  // namespace qv
