#include "Views/Preview/DebugBriefSheet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Controllers/Preview/PreviewRig.h"
#include "DesignSystem/Components/LongText.h"
#include "DesignSystem/TextPieces.h"
#include "Engine/EngineTestKit.h"
#include "Views/Preview/BriefFooterRow.h"
#include "Views/Preview/PreviewViewKit.h"
#include "Views/Preview/ScoreRing.h"
#include "Views/ScreenStage.h"
#include "Views/Shared/Layout.h"

namespace fs = std::filesystem;

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::SizedWindow;
using test::spinUntil;

void writeExecutable(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "#!/bin/sh\nexit 0\n";
    fs::permissions(p, fs::perms(0755));
}

class DebugBriefSheetTest : public testing::Test {
protected:
    void SetUp() override {
        test::installPreviewStyles();
        writeExecutable(rig.dir / "bin/codex");
    }

    // A sheet on the rig's objects, its tools and clones kept in the rig's folder.
    DebugBriefSheet* makeSheet(fs::path workspaces = {}) {
        EditorBridge::Environment env;
        env.home = (rig.dir / "home").string();
        env.searchPath = (rig.dir / "bin").string();
        env.loginShell = (rig.dir / "no-shell").string();
        env.privateTempFolder = rig.dir / "private";
        DebugBriefController::Dependencies deps;
        deps.settings = rig.settings;
        deps.browser = rig.browser;
        deps.engine = rig.engine;
        deps.editors = std::make_shared<EditorBridge>(std::move(env));
        deps.workspaces = LocalWorkspaceStore(
            LocalWorkspaceStore::Options{workspaces.empty() ? rig.dir / "Workspaces" : workspaces});
        deps.appVersion = "1.0";
        deps.copyText = [this](const std::string& text) { clipboard = text; };
        controller = DebugBriefController::create(std::move(deps));
        auto* sheet = layout::make<DebugBriefSheet>(
            controller, [this](const std::string& prompt) { sent.push_back(prompt); });
        return sheet;
    }

    bool waitCaptured() {
        return spinUntil([&] { return controller->isCaptured(); }, 10s);
    }

    test::PreviewRig rig{std::string("https://acme.example")};
    std::shared_ptr<DebugBriefController> controller;
    std::string clipboard;
    std::vector<std::string> sent;
};

TEST_F(DebugBriefSheetTest, CapturingThenCaptured) {
    rig.showPage("https://acme.example/", "<html><head><title>Acme</title></head></html>");
    rig.page->hanging.push_back("document.documentElement.outerHTML");
    for (int i = 1; i <= 20; ++i) rig.console("error", "error " + std::to_string(i));
    DebugBriefSheet* sheet = makeSheet();
    sheet->present();
    SizedWindow::settle();

    // Capturing: the page has not answered yet.
    EXPECT_EQ(sheet->ring().score(), 0);
    EXPECT_EQ(sheet->ring().tint(), Theme::danger);
    EXPECT_EQ(sheet->subtitle(), "\u2014");
    EXPECT_TRUE(test::showsText(sheet->content(), "Capturing live data\u2026"));
    for (auto menu : {BriefFooterRow::Editor, BriefFooterRow::Terminal, BriefFooterRow::Copy}) {
        EXPECT_FALSE(sheet->footer().menu(menu).get_sensitive());
    }
    EXPECT_FALSE(sheet->footer().sendButton().get_sensitive());

    // Let the page answer: the capture goes on.
    rig.page->hanging.clear();
    sheet->destroy();
    SizedWindow::settle();

    DebugBriefSheet* second = makeSheet();
    second->present();
    ASSERT_TRUE(waitCaptured());
    SizedWindow::settle();
    EXPECT_EQ(second->subtitle(), "Acme");
    const auto texts = test::shownTexts(second->content());
    auto count = [&texts](const std::string& text) {
        return std::count(texts.begin(), texts.end(), text);
    };
    EXPECT_EQ(count("Console errors"), 1);
    EXPECT_EQ(count("20"), 1) << "the count gives every error";
    EXPECT_EQ(count("error 12"), 1);
    EXPECT_EQ(count("error 13"), 0) << "rows stop at twelve";
    EXPECT_EQ(count("No failed requests."), 1);
    EXPECT_EQ(count("No injection patterns in the page."), 1);
    EXPECT_EQ(count("acme/site @ main"), 1);
    EXPECT_EQ(count("https://acme.example"), 1);
    EXPECT_FALSE(second->showsAllClear());
    EXPECT_TRUE(second->footer().sendButton().get_sensitive());
    EXPECT_FALSE(second->footer().menu(BriefFooterRow::Terminal).get_sensitive())
        << "no local clone";
    second->destroy();
}

// Page and agent texts of any length go through the long-text path: no label is handed more than
// a piece, and each row still holds its whole text for reading and copying.
TEST_F(DebugBriefSheetTest, LongRowsAreLaidOutInPieces) {
    const std::string error(64 * 1024, 'e');
    // Within the store's bound for an address, longer than a piece.
    const std::string url = "https://acme.example/" + std::string(6 * 1024, 'u');
    const std::string agentError = "Provider error 500: " + std::string(10 * 1024, 'b');
    rig.showPage("https://acme.example/", "<html><head><title>Acme</title></head></html>");
    for (int i = 0; i < 12; ++i) rig.console("error", error);
    rig.report("network", Json{{"method", "GET"}, {"url", url}, {"status", 500}});
    AgentEngineTestPeer::setLastError(*rig.engine, agentError);
    DebugBriefSheet* sheet = makeSheet();
    sheet->set_default_size(640, 640);
    sheet->present();
    ASSERT_TRUE(waitCaptured());
    SizedWindow::settle();

    for (Gtk::Label* label : test::descendants<Gtk::Label>(sheet->content())) {
        EXPECT_LE(label->get_text().bytes(), TextPieces::kPieceBytes);
    }
    std::vector<std::string> whole;
    for (LongText* text : test::descendants<LongText>(sheet->content())) {
        whole.push_back(text->text());
    }
    auto holds = [&whole](const std::string& text) {
        return std::count(whole.begin(), whole.end(), text);
    };
    EXPECT_EQ(holds(error), 12);
    EXPECT_EQ(holds("GET " + url + " \u2192 500"), 1);
    EXPECT_EQ(holds(agentError), 1);
    EXPECT_EQ(holds("https://acme.example"), 1) << "short rows take the same path";
    sheet->destroy();
}

TEST_F(DebugBriefSheetTest, AllClearWithoutASite) {
    rig.settings->setWorkspaces({});
    DebugBriefSheet* sheet = makeSheet();
    sheet->present();
    ASSERT_TRUE(waitCaptured());
    SizedWindow::settle();
    EXPECT_EQ(sheet->subtitle(), "\u2014");
    const auto texts = test::shownTexts(sheet->content());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "\u2014 @ \u2014"), texts.end());
    for (const char* absent : {"On disk", "Live", "Staged"}) {
        EXPECT_EQ(std::find(texts.begin(), texts.end(), absent), texts.end()) << absent;
    }
    // No page at all: audited as an empty page, which lacks a title.
    EXPECT_FALSE(sheet->showsAllClear());
    EXPECT_EQ(controller->briefPath(), (rig.dir / "private/debug-brief.md").string());
    sheet->destroy();

    // A page whose only findings are informational is all clear below 100.
    rig.settings->setWorkspaces({rig.site});
    rig.showPage(
        "https://acme.example/",
        R"(<html><head><title>A</title><meta name="description" content="d"></head></html>)");
    DebugBriefSheet* clear = makeSheet();
    clear->present();
    ASSERT_TRUE(waitCaptured());
    SizedWindow::settle();
    EXPECT_EQ(clear->ring().score(), 98);
    EXPECT_TRUE(clear->showsAllClear());
    clear->destroy();
}

TEST_F(DebugBriefSheetTest, TerminalConfirmationQuotesTheClone) {
    const fs::path root = rig.dir / "o'neil";
    fs::create_directories(root / "acme/site/.git");
    rig.showPage("https://acme.example/");
    DebugBriefSheet* sheet = makeSheet(root);
    sheet->present();
    ASSERT_TRUE(waitCaptured());
    SizedWindow::settle();
    EXPECT_TRUE(sheet->footer().menu(BriefFooterRow::Terminal).get_sensitive());

    controller->askTerminal(0);
    SizedWindow::settle();
    ASSERT_NE(sheet->terminalAlert(), nullptr);
    AdwMessageDialog* alert = sheet->terminalAlert();
    EXPECT_STREQ(adw_message_dialog_get_heading(alert), "Run agent in a terminal?");
    const std::string quoted = (rig.dir / "o'\\''neil/acme/site").string();
    EXPECT_EQ(std::string(adw_message_dialog_get_body(alert)),
              "This opens a terminal window running `cd '" + quoted + "' && " +
                  (rig.dir / "bin/codex").string() +
                  "`. The debug brief is in the repo and a tailored prompt is on your clipboard "
                  "\u2014 paste it to start. The agent will have edit access to the repo.");
    EXPECT_FALSE(clipboard.empty()) << "the prompt is copied before the question";

    adw_message_dialog_response(alert, "cancel");
    SizedWindow::settle();
    EXPECT_EQ(sheet->terminalAlert(), nullptr);
    EXPECT_EQ(controller->confirmTerminal(), std::nullopt);
    EXPECT_FALSE(sheet->showsStatus());
    sheet->destroy();
}

TEST_F(DebugBriefSheetTest, SendToAgentAndEscape) {
    rig.showPage("https://acme.example/");
    DebugBriefSheet* sheet = makeSheet();
    bool closed = false;
    sheet->signal_close_request().connect(
        [&closed] {
            closed = true;
            return false;
        },
        false);
    sheet->present();
    ASSERT_TRUE(waitCaptured());
    SizedWindow::settle();
    test::click(sheet->footer().sendButton());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], *controller->inAppPrompt());
    EXPECT_FALSE(closed) << "the presenter closes the sheet, not the sheet itself";

    controller->copyPrompt(AgentTarget::Claude);
    SizedWindow::settle();
    EXPECT_TRUE(sheet->showsStatus());
    EXPECT_EQ(sheet->statusText(), "Prompt copied for Claude Code.");

    EXPECT_TRUE(test::pressEscape(*sheet));
    SizedWindow::settle();
    EXPECT_TRUE(closed);
}

TEST_F(DebugBriefSheetTest, EscapeClosesWhileCapturing) {
    rig.showPage("https://acme.example/");
    rig.page->hanging.push_back("document.documentElement.outerHTML");
    DebugBriefSheet* sheet = makeSheet();
    bool closed = false;
    sheet->signal_close_request().connect(
        [&closed] {
            closed = true;
            return false;
        },
        false);
    sheet->present();
    SizedWindow::settle();
    ASSERT_FALSE(controller->isCaptured());
    EXPECT_TRUE(test::pressEscape(*sheet));
    SizedWindow::settle();
    EXPECT_TRUE(closed);
    rig.page->hanging.clear();
}

TEST_F(DebugBriefSheetTest, NarrowFootersShowSymbolsAndClose) {
    auto* row = Gtk::make_managed<BriefFooterRow>();
    SizedWindow window(700, 60);
    window.show(*row);
    EXPECT_FALSE(row->isCompact());
    EXPECT_FALSE(row->closeButton().get_child_visible());

    window.resize(380, 60);
    EXPECT_TRUE(row->isCompact());
    EXPECT_TRUE(row->closeButton().get_child_visible());
    EXPECT_EQ(row->menu(BriefFooterRow::Copy).get_width(), BriefFooterRow::kCompactMenu);
    // The menus keep their names for assistive tools.
    EXPECT_TRUE(row->sendButton().get_mapped());
    const graphene_rect_t close = test::boundsIn(row->closeButton(), *row);
    EXPECT_EQ(close.origin.x + close.size.width, row->get_width()) << "Close ends the row";

    // Wide again, the labels come back: the compact menus' fixed width must not count as
    // what the labelled row needs.
    window.resize(700, 60);
    EXPECT_FALSE(row->isCompact());
    EXPECT_FALSE(row->closeButton().get_child_visible());
}

}  // namespace
}  // namespace qv
