/*
 * Opens the sheet that shows a pending change as a diff and lets the user approve or discard it.
 * Each test builds a change, stages it in the engine when its site or its fate matters, and opens
 * it through Sheet, which waits until the diff is there. Header, notes and line marks are read
 * from the view, while the outcome of a button is read from the engine's pending changes and the
 * commits the rig received.
 */
#include "Views/Diff/DiffApprovalView.h"

#include <gtest/gtest.h>
#include <gtkmm/texttagtable.h>

#include <string>
#include <vector>

#include "Views/Chat/ChatStage.h"
#include "Views/Diff/DiffTextView.h"
#include "Views/Shared/Layout.h"

namespace qv {
namespace {

using test::ChatStage;
using test::spinUntil;

// Without old content the change counts as a new file, unless it is a deletion. The path is the
// same for every change, and tests that accept commits must name that path.
PendingChange change(std::optional<std::string> oldContent, std::string newContent,
                     std::vector<std::string> risks = {}, bool isDeletion = false) {
    PendingChange c;
    c.path = "site/index.html";
    c.oldContent = std::move(oldContent);
    c.newContent = std::move(newContent);
    c.message = "Edit";
    c.risks = std::move(risks);
    c.isDeletion = isDeletion;
    return c;
}

std::string textOf(DiffTextView& view) { return view.get_buffer()->get_text(true); }

// Looks only at the first character of the line, and a tag missing from the buffer's table counts
// as not set.
bool lineHasTag(DiffTextView& view, int line, const char* tag) {
    Glib::RefPtr<Gtk::TextBuffer> buffer = view.get_buffer();
    Glib::RefPtr<Gtk::TextTag> found = buffer->get_tag_table()->lookup(tag);
    return found && buffer->get_iter_at_line(line).has_tag(found);
}

// A sheet for a change staged for `site`, shown and with its diff laid out.
struct Sheet {
    std::shared_ptr<ReviewController> controller;
    DiffApprovalView* view = nullptr;
    bool destroyed = false;

    // The handlers below capture this object's address, so a Sheet must stay where it was built
    // and is never copied or moved.
    Sheet(ChatStage& stage, const PendingChange& c) {
        controller = ReviewController::create(stage.rig.engine, stage.rig.settings, c);
        view = layout::make<DiffApprovalView>(controller);
        view->signal_destroy().connect([this] { destroyed = true; });
        // Connected to run ahead of GTK's own handler, and by returning true it stops that handler
        // from destroying the window. The sheet is only hidden, so the view can still be read
        // after closing and is deleted once, by the destructor. Both ways of going set the same
        // flag.
        view->signal_close_request().connect(
            [this] {
                view->hide();
                destroyed = true;
                return true;
            },
            false);
        view->present();
        // An empty list of text views means the diff is not laid out yet, and the tests index into
        // that list without waiting again.
        EXPECT_TRUE(spinUntil([&] { return !view->textViews().empty(); }));
    }
    ~Sheet() { delete view; }
};

TEST(DiffApprovalView, HeaderTellsWhatTheChangeDoes) {
    ChatStage stage;
    struct Case {
        const char* name;
        PendingChange change;
        const char* added;
        const char* removed;
        const char* kind;
        bool banner;
    };
    // Empty lines are left out of the count: a, an empty line and b give +2. In the edit, b goes
    // and d comes while a and c stay, hence one each way. The removed count starts with a true
    // minus sign, not a hyphen.
    const Case cases[] = {
        {"new file with an empty line", change(std::nullopt, "a\n\nb\n"), "+2", "\u22120",
         "New file", false},
        {"new empty file", change(std::nullopt, ""), "+0", "\u22120", "New file", false},
        {"deletion without old text", change(std::nullopt, "", {}, true), "+0", "\u22120",
         "Modified", false},
        {"edit with a finding", change("a\nb\nc\n", "a\nc\nd\n", {"Uses eval"}), "+1", "\u22121",
         "Modified", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet sheet(stage, c.change);
        EXPECT_EQ(sheet.view->addedText(), c.added);
        EXPECT_EQ(sheet.view->removedText(), c.removed);
        EXPECT_EQ(sheet.view->kindText(), c.kind);
        EXPECT_EQ(sheet.view->showsRiskBanner(), c.banner);
        EXPECT_EQ(sheet.view->get_title(), "site/index.html");
    }
}

TEST(DiffApprovalView, DeploymentNoteFollowsTheChangesOwnSite) {
    {
        SCOPED_TRACE("staged for another site than the active one");
        ChatStage stage;
        SiteWorkspace other = stage.rig.site;
        // A new id makes the copy a site of its own; with the deployment changed as well, the note
        // can only say Vercel if it follows the site the change was staged for.
        other.id = Uuid::generate();
        other.deployment = DeploymentType::Vercel;
        stage.rig.settings->setWorkspaces({stage.rig.site, other});
        const PendingChange c = change("a", "b");
        test::stageFor(*stage.rig.engine, c, other);
        Sheet sheet(stage, c);
        EXPECT_TRUE(sheet.view->showsDeploymentNote());
        EXPECT_EQ(sheet.view->deploymentNote(), "Vercel will redeploy shortly.");
    }
    {
        SCOPED_TRACE("no site at all");
        ChatStage stage(false);
        Sheet sheet(stage, change("a", "b"));
        // With no site there is nothing to redeploy, so the note is left out, but both buttons
        // must still work.
        EXPECT_FALSE(sheet.view->showsDeploymentNote());
        EXPECT_TRUE(sheet.view->approveButton().get_sensitive());
        EXPECT_TRUE(sheet.view->discardButton().get_sensitive());
    }
}

TEST(DiffApprovalView, LayoutsShareOneDiffAndMarkEachLine) {
    ChatStage stage;
    // b is removed, an empty line and d are added. A carriage return, at the end of a line or
    // inside one, must not make a line of its own in the view.
    Sheet sheet(stage, change("a\r\nb\nc\nx\ry", "a\r\nc\n\nd\nx\ry"));
    std::vector<DiffTextView*> views = sheet.view->textViews();
    ASSERT_EQ(views.size(), 1u);
    DiffTextView& unified = *views[0];
    // GTK's text buffer also breaks a line at a lone carriage return, so x and y would make a
    // seventh line if it were kept; the view shows a space in its place.
    EXPECT_EQ(unified.get_buffer()->get_line_count(), 6);
    EXPECT_EQ(textOf(unified), "  a \n\u2212 b\n  c\n+ \n+ d\n  x y");
    EXPECT_TRUE(lineHasTag(unified, 1, "removed"));
    EXPECT_TRUE(lineHasTag(unified, 1, "removed-marker"));
    // An empty added line keeps its marker without the tint.
    EXPECT_TRUE(lineHasTag(unified, 3, "added-marker"));
    EXPECT_FALSE(lineHasTag(unified, 3, "added"));
    EXPECT_TRUE(lineHasTag(unified, 4, "added"));
    EXPECT_FALSE(lineHasTag(unified, 0, "added"));

    sheet.view->sideBySideToggle().set_active(true);
    views = sheet.view->textViews();
    ASSERT_EQ(views.size(), 2u);
    // Each stretch pairs by position; missing cells are blank lines, so rows stay aligned.
    EXPECT_EQ(textOf(*views[0]), "  a \n\u2212 b\n  c\n  \n  \n  x y");
    EXPECT_EQ(textOf(*views[1]), "  a \n  \n  c\n+ \n+ d\n  x y");
    // The left side has only a filler in row 3, where the right side has the added empty line, and
    // a filler must not be tinted as removed.
    EXPECT_FALSE(lineHasTag(*views[0], 3, "removed"));

    sheet.view->unifiedToggle().set_active(true);
    ASSERT_EQ(sheet.view->textViews().size(), 1u);
    // Switching back must bring out the same widget as before and not build a second one.
    EXPECT_EQ(sheet.view->textViews()[0], &unified);

    // Every opening starts unified.
    Sheet again(stage, change("a", "b"));
    EXPECT_TRUE(again.view->unifiedToggle().get_active());
    EXPECT_EQ(again.view->textViews().size(), 1u);
}

TEST(DiffApprovalView, FailedApprovalClosesTheSheetAndKeepsTheChange) {
    ChatStage stage;
    test::FakeResponse refused = test::FakeResponse::json(409, R"({"message":"conflict"})");
    // The refusal is held back long enough to inspect the sheet while the commit is on its way.
    refused.delay = std::chrono::milliseconds(100);
    stage.rig.acceptCommits("site/index.html", refused);
    const PendingChange c = change("a", "b");
    test::stageFor(*stage.rig.engine, c, stage.rig.site);
    Sheet sheet(stage, c);
    test::click(sheet.view->approveButton());
    // While the commit travels, neither button acts; the layouts still switch.
    EXPECT_FALSE(sheet.view->approveButton().get_sensitive());
    EXPECT_FALSE(sheet.view->discardButton().get_sensitive());
    // This click must do nothing: had it got through, the change would be missing from the pending
    // list checked at the end.
    test::click(sheet.view->discardButton());
    sheet.view->sideBySideToggle().set_active(true);
    EXPECT_EQ(sheet.view->textViews().size(), 2u);
    ASSERT_TRUE(spinUntil([&] { return sheet.destroyed; }));
    // The refused attempt is recorded as well, so one commit here means that the approval was sent
    // once and not tried again.
    EXPECT_EQ(stage.rig.commits.size(), 1u);
    ASSERT_EQ(stage.rig.engine->pendingChanges().size(), 1u);
    EXPECT_TRUE(stage.rig.engine->lastError().has_value());
}

TEST(DiffApprovalView, DiscardDropsTheChangeAndCloses) {
    ChatStage stage;
    const PendingChange c = change("a", "b");
    test::stageFor(*stage.rig.engine, c, stage.rig.site);
    Sheet sheet(stage, c);
    test::click(sheet.view->discardButton());
    ASSERT_TRUE(spinUntil([&] { return sheet.destroyed; }));
    EXPECT_TRUE(stage.rig.engine->pendingChanges().empty());
    // Discarding is settled locally: the change leaves the engine and no commit is sent for it.
    EXPECT_TRUE(stage.rig.commits.empty());
}

}  // namespace
}  // namespace qv
