/*
 * Runs the debug brief sheet and its footer against a PreviewRig, whose page, console, network
 * reports and settings feed the capture. makeSheet builds a controller on the rig and a sheet on
 * that controller; once the sheet is presented, waitCaptured must succeed before captured content
 * is read. A test can hold the capture open by listing the markup script among the page's hanging
 * scripts. Copied text and sent prompts land in the fixture's own fields. The last test lays out a
 * BriefFooterRow alone and needs no capture.
 */
#include "Views/Preview/DebugBriefSheet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Controllers/Preview/PreviewRig.h"
#include "Controllers/Sites/SiteCardRules.h"
#include "DesignSystem/Components/LongText.h"
#include "DesignSystem/TextPieces.h"
#include "Engine/EngineTestKit.h"
#include "Services/Editor/EditorBridge.h"
#include "Services/GitHub/LocalWorkspaceStore.h"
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
    // The stream is a temporary, so it closes and writes the file out before the permissions are
    // set. 0755 is octal: the owner may read, write and run the file, others read and run it.
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "#!/bin/sh\nexit 0\n";
    fs::permissions(p, fs::perms(0755));
}

class DebugBriefSheetTest : public testing::Test {
protected:
    void SetUp() override {
        test::installPreviewStyles();
        // Put in the folder that makeSheet gives as searchPath, so an agent can be found there;
        // the terminal test expects this very path in its question.
        writeExecutable(rig.dir / "bin/codex");
    }

    // A sheet on the rig's objects, its tools and clones kept in the rig's folder.
    DebugBriefSheet* makeSheet(fs::path workspaces = {}) {
        // Home, search path, shell and temporary folder all point into the rig's folder, to keep
        // the machine's own tools out of the result. The fixture creates no file at no-shell.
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
        // An empty argument means the default Workspaces folder; a test passes its own root to
        // have a clone found there.
        deps.workspaces = std::make_shared<LocalWorkspaceStore>(
            LocalWorkspaceStore::Options{workspaces.empty() ? rig.dir / "Workspaces" : workspaces});
        deps.appVersion = "1.0";
        deps.copyText = [this](const std::string& text) { clipboard = text; };
        // Replaces the controller of an earlier sheet, so waitCaptured and the checks on
        // controller concern the newest sheet only.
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
    // With the markup script unanswered the capture cannot finish, which holds the sheet in its
    // capturing state for the checks below.
    rig.page->hanging.push_back(SiteAuditor::kPageMarkupScript);
    // Twenty errors against a limit of twelve rows: the count must say 20 while error 12 is the
    // last one shown.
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
    // Compares whole texts, so "20" is not found inside "error 20", and a count of 1 also rules
    // out a row shown twice.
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
    // 65536 bytes for a console error, 6165 for the address and 10260 for the agent's error, each
    // more than one label may hold.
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
        // Counted in bytes, not characters, because the limit is one of bytes and the arrow in the
        // network row takes three.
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

// A name stored before names were bounded where they are typed: the subtitle shows its start,
// and the brief that is copied out keeps it whole.
TEST_F(DebugBriefSheetTest, ALongSiteNameShowsCutInTheSubtitle) {
    // A copy is changed and stored as the only site; rig.site keeps its short name. The new name
    // is 5 + 1048576 bytes long.
    SiteWorkspace site = rig.site;
    site.name = "Acme " + std::string(1 << 20, 'n');
    rig.settings->setWorkspaces({site});
    rig.showPage("https://acme.example/", "<html><head><title>Acme</title></head></html>");
    DebugBriefSheet* sheet = makeSheet();
    sheet->present();
    ASSERT_TRUE(waitCaptured());
    SizedWindow::settle();
    // Compared with the rule that cuts the name, so no length is fixed here; the brief and the
    // store are then checked for the full name.
    EXPECT_EQ(std::string(sheet->subtitle()), site_card_rules::shownName(site.name));
    ASSERT_TRUE(controller->brief().has_value());
    EXPECT_EQ(controller->brief()->context.siteName, site.name);
    EXPECT_EQ(rig.settings->workspaces().front().name, site.name);
    sheet->destroy();
}

TEST_F(DebugBriefSheetTest, AllClearWithoutASite) {
    // Without a site there is no name, repository or branch to show, and dashes take their place.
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
    // With no clone to write into, the brief's path lies in the private folder given in makeSheet.
    EXPECT_EQ(controller->briefPath(), (rig.dir / "private/debug-brief.md").string());
    sheet->destroy();

    // A page whose only findings are informational is all clear below 100.
    rig.settings->setWorkspaces({rig.site});
    // Title and description are both there, which leaves one informational finding: 100 - 2 is 98.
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
    // The apostrophe is there to test the shell quoting, and the .git folder makes acme/site count
    // as a clone of the rig's site.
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
    // Inside single quotes a shell takes no escapes, so the quote is closed, an escaped one is
    // added and the quote is opened again: o'neil becomes o'\''neil. The C++ literal doubles the
    // backslash.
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
    // Cancelling has dropped the pending question, so confirming afterwards has nothing to run and
    // returns nullopt.
    EXPECT_EQ(controller->confirmTerminal(), std::nullopt);
    EXPECT_FALSE(sheet->showsStatus());
    sheet->destroy();
}

TEST_F(DebugBriefSheetTest, SendToAgentAndEscape) {
    rig.showPage("https://acme.example/");
    DebugBriefSheet* sheet = makeSheet();
    bool closed = false;
    // Connected ahead of the default handler; returning false lets the window close, and closed
    // tells whether a close was asked for at all.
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
    rig.page->hanging.push_back(SiteAuditor::kPageMarkupScript);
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

TEST_F(DebugBriefSheetTest, NarrowFootersKeepTheirLabelsAndPutCloseBeforeSend) {
    // The row is tested without a sheet, so its width can be set directly. Positions are taken
    // relative to the row, which makes get_width its right edge.
    auto* row = Gtk::make_managed<BriefFooterRow>();
    SizedWindow window(700, 120);
    window.show(*row);
    using Arrangement = BriefFooterRow::Arrangement;
    auto leftOf = [&](Gtk::Widget& widget) { return test::boundsIn(widget, *row).origin.x; };
    auto rightOf = [&](Gtk::Widget& widget) {
        const graphene_rect_t b = test::boundsIn(widget, *row);
        return b.origin.x + b.size.width;
    };
    auto topOf = [&](Gtk::Widget& widget) { return test::boundsIn(widget, *row).origin.y; };
    auto labelsShown = [&] {
        for (auto menu : {BriefFooterRow::Editor, BriefFooterRow::Terminal, BriefFooterRow::Copy}) {
            // A menu no wider than kCompactMenu has dropped its label, and one such menu is enough
            // to give false.
            if (row->menu(menu).get_width() <= BriefFooterRow::kCompactMenu) return false;
        }
        return true;
    };
    struct Case {
        int width;
        Arrangement arrangement;
    };
    // 700 fits one labelled row; 608 is the footer of a sheet at its own 640 width; 380 has no
    // room for the labelled menus.
    for (const Case& c : {Case{700, Arrangement::Row}, Case{608, Arrangement::TwoRows},
                          Case{380, Arrangement::Compact}, Case{700, Arrangement::Row}}) {
        SCOPED_TRACE(c.width);
        // The last width repeats the first, so the row must also find its way back from Compact to
        // a single row.
        window.resize(c.width, 120);
        EXPECT_EQ(row->arrangement(), c.arrangement);
        EXPECT_EQ(labelsShown(), c.arrangement != Arrangement::Compact);
        EXPECT_TRUE(row->sendButton().get_mapped());
        EXPECT_EQ(rightOf(row->sendButton()), row->get_width()) << "Send ends the row";
        // Only the narrower arrangements show Close, so its position is checked in those alone.
        const bool closes = c.arrangement != Arrangement::Row;
        EXPECT_EQ(row->closeButton().get_child_visible(), closes);
        if (closes) {
            // Close stands before the primary action, on the same line, as in every sheet.
            EXPECT_LT(rightOf(row->closeButton()), leftOf(row->sendButton()));
            // Centres are compared, with a pixel of play, since the two buttons may differ in
            // height.
            const graphene_rect_t close = test::boundsIn(row->closeButton(), *row);
            const graphene_rect_t send = test::boundsIn(row->sendButton(), *row);
            EXPECT_NEAR(close.origin.y + close.size.height / 2,
                        send.origin.y + send.size.height / 2, 1);
        }
        // Nothing overlaps, and in two rows the actions sit below the menus.
        Gtk::Widget& copy = row->menu(BriefFooterRow::Copy);
        if (c.arrangement == Arrangement::TwoRows) {
            EXPECT_GE(topOf(row->sendButton()), topOf(copy) + copy.get_height());
        } else {
            // On one line the menus must end before the first action, which is Close when it shows
            // and Send otherwise.
            EXPECT_LE(rightOf(copy), leftOf(closes ? row->closeButton() : row->sendButton()));
        }
        EXPECT_LE(rightOf(copy), row->get_width());
    }
}

}  // namespace
}  // namespace qv
