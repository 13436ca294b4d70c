#include "Views/Diff/ReviewSheet.h"

#include <gtest/gtest.h>
#include <gtkmm/texttagtable.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "Platform/Core/Base64.h"
#include "Views/Chat/ChatStage.h"
#include "Views/Diff/DiffTextView.h"
#include "Views/Shared/Layout.h"

namespace qv {
namespace {

using test::ChatStage;
using test::spinUntil;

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

bool lineHasTag(DiffTextView& view, int line, const char* tag) {
    Glib::RefPtr<Gtk::TextBuffer> buffer = view.get_buffer();
    Glib::RefPtr<Gtk::TextTag> found = buffer->get_tag_table()->lookup(tag);
    return found && buffer->get_iter_at_line(line).has_tag(found);
}

// A sheet for a change staged for `site`, shown and with its diff laid out.
struct SheetUnderTest {
    std::shared_ptr<ReviewController> controller;
    ReviewSheet* view = nullptr;
    bool destroyed = false;

    SheetUnderTest(ChatStage& stage, const PendingChange& c) {
        controller = ReviewController::create(
            {.engine = stage.rig.engine, .settings = stage.rig.settings}, c);
        view = layout::make<ReviewSheet>(controller);
        view->signal_destroy().connect([this] { destroyed = true; });
        view->signal_close_request().connect(
            [this] {
                view->hide();
                destroyed = true;
                return true;
            },
            false);
        view->present();
        EXPECT_TRUE(spinUntil([&] { return !view->textViews().empty(); }));
    }
    ~SheetUnderTest() { delete view; }
};

TEST(ReviewSheet, HeaderTellsWhatTheChangeDoes) {
    ChatStage stage;
    struct Case {
        const char* name;
        PendingChange change;
        const char* added;
        const char* removed;
        const char* kind;
        bool banner;
    };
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
        SheetUnderTest sheet(stage, c.change);
        EXPECT_EQ(sheet.view->addedText(), c.added);
        EXPECT_EQ(sheet.view->removedText(), c.removed);
        EXPECT_EQ(sheet.view->kindText(), c.kind);
        EXPECT_EQ(sheet.view->showsRiskBanner(), c.banner);
        EXPECT_EQ(sheet.view->get_title(), "site/index.html");
    }
}

TEST(ReviewSheet, DeploymentNoteFollowsTheChangesOwnSite) {
    {
        SCOPED_TRACE("staged for another site than the active one");
        ChatStage stage;
        SiteWorkspace other = stage.rig.site;
        other.id = Uuid::generate();
        other.deployment = DeploymentType::Vercel;
        stage.rig.settings->setWorkspaces({stage.rig.site, other});
        const PendingChange c = change("a", "b");
        test::stageFor(*stage.rig.engine, c, other);
        SheetUnderTest sheet(stage, c);
        EXPECT_TRUE(sheet.view->showsDeploymentNote());
        EXPECT_EQ(sheet.view->deploymentNote(), "Vercel will redeploy shortly.");
    }
    {
        SCOPED_TRACE("no site at all");
        ChatStage stage(false);
        SheetUnderTest sheet(stage, change("a", "b"));
        EXPECT_FALSE(sheet.view->showsDeploymentNote());
        EXPECT_TRUE(sheet.view->approveButton().get_sensitive());
        EXPECT_TRUE(sheet.view->discardButton().get_sensitive());
    }
}

TEST(ReviewSheet, LayoutsShareOneDiffAndMarkEachLine) {
    ChatStage stage;
    // b is removed, an empty line and d are added. A carriage return, at the end of a line or
    // inside one, must not make a line of its own in the view.
    SheetUnderTest sheet(stage, change("a\r\nb\nc\nx\ry", "a\r\nc\n\nd\nx\ry"));
    std::vector<DiffTextView*> views = sheet.view->textViews();
    ASSERT_EQ(views.size(), 1u);
    DiffTextView& unified = *views[0];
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
    EXPECT_FALSE(lineHasTag(*views[0], 3, "removed"));

    sheet.view->unifiedToggle().set_active(true);
    ASSERT_EQ(sheet.view->textViews().size(), 1u);
    EXPECT_EQ(sheet.view->textViews()[0], &unified);

    // Every opening starts unified.
    SheetUnderTest again(stage, change("a", "b"));
    EXPECT_TRUE(again.view->unifiedToggle().get_active());
    EXPECT_EQ(again.view->textViews().size(), 1u);
}

// The text a tag covers in a view, from its first tagged place to where it stops.
std::string taggedText(DiffTextView& view, const Glib::RefPtr<Gtk::TextTag>& tag,
                       Gtk::TextIter* at = nullptr) {
    Gtk::TextIter start = view.get_buffer()->begin();
    if (!start.starts_tag(tag) && !start.forward_to_tag_toggle(tag)) return {};
    Gtk::TextIter end = start;
    end.forward_to_tag_toggle(tag);
    if (at != nullptr) *at = start;
    return view.get_buffer()->get_text(start, end).raw();
}

bool laidOutAtTheirWidth(ReviewSheet& view) {
    for (DiffTextView* text : view.textViews()) {
        if (text->columnsAtWidth() != text->shownColumns() || !text->filled()) return false;
    }
    return !view.textViews().empty();
}

// A one-word change in a long line, at the sheet's own width: both columns show the changed
// word, marked, without scrolling sideways, and the rows after it stay level. The mark is there
// in the unified layout too, and copying gives the lines back without the layout's breaks.
TEST(ReviewSheet, ALongChangedLineShowsItsChangedWordsInBothLayouts) {
    ChatStage stage;
    std::string head;
    while (head.size() < 3000) head += "lorem ipsum ";
    const std::string before = head + "alpha tail end";
    const std::string after = head + "omega tail end";
    SheetUnderTest sheet(stage,
                         change("first\n" + before + "\nlast\n", "first\n" + after + "\nlast\n"));
    sheet.view->sideBySideToggle().set_active(true);
    ASSERT_TRUE(spinUntil([&] { return laidOutAtTheirWidth(*sheet.view); }));
    test::windowsSettle();
    std::vector<DiffTextView*> views = sheet.view->textViews();
    ASSERT_EQ(views.size(), 2u);

    struct Side {
        DiffTextView* view;
        DiffLine::Kind kind;
        std::string word;
        std::string line;
    } sides[] = {{views[0], DiffLine::Kind::Removed, "alpha", "\u2212 " + before},
                 {views[1], DiffLine::Kind::Added, "omega", "+ " + after}};
    for (const Side& side : sides) {
        SCOPED_TRACE(side.word);
        DiffTextView& view = *side.view;
        Gtk::TextIter word;
        EXPECT_EQ(taggedText(view, view.changedTag(side.kind), &word), side.word);
        Gdk::Rectangle place;
        view.get_iter_location(word, place);
        Gdk::Rectangle visible;
        view.get_visible_rect(visible);
        EXPECT_GE(place.get_x(), 0);
        EXPECT_LE(place.get_x() + 5 * place.get_width(), visible.get_width())
            << "the changed word is within the column";
        EXPECT_LE(view.get_width(), sheet.view->get_width() / 2 + 2) << "the sheet does not widen";
        // No line of the buffer is longer than a column holds.
        for (int line = 0; line < view.get_buffer()->get_line_count(); ++line) {
            Gtk::TextIter end = view.get_buffer()->get_iter_at_line(line);
            if (!end.ends_line()) end.forward_to_line_end();
            EXPECT_LE(end.get_line_offset(), view.shownColumns() + 2);
        }
        const std::string copied =
            view.originalText(view.get_buffer()->begin(), view.get_buffer()->end());
        EXPECT_NE(copied.find(side.line + "\n  last"), std::string::npos) << "copied whole";
    }
    Gdk::Rectangle leftLast;
    Gdk::Rectangle rightLast;
    views[0]->get_iter_location(views[0]->iterAt(2, 0), leftLast);
    views[1]->get_iter_location(views[1]->iterAt(2, 0), rightLast);
    EXPECT_EQ(leftLast.get_y(), rightLast.get_y()) << "the row after the long one is level";
    EXPECT_EQ(views[0]->get_buffer()->get_line_count(), views[1]->get_buffer()->get_line_count());
    // Each column scrolls itself, and the two scroll as one.
    Glib::RefPtr<Gtk::Adjustment> scroll = views[1]->get_vadjustment();
    ASSERT_TRUE(scroll);
    EXPECT_EQ(views[0]->get_vadjustment(), scroll);
    ASSERT_GT(scroll->get_upper(), scroll->get_page_size())
        << "the long line is taller than the sheet";
    scroll->set_value((scroll->get_upper() - scroll->get_page_size()) / 2);
    test::windowsSettle();
    Gdk::Rectangle leftShown;
    Gdk::Rectangle rightShown;
    views[0]->get_visible_rect(leftShown);
    views[1]->get_visible_rect(rightShown);
    EXPECT_GT(rightShown.get_y(), 0);
    EXPECT_EQ(leftShown.get_y(), rightShown.get_y());

    // The unified view, twice as wide, lays the lines out at its own width.
    const int narrow = views[0]->shownColumns();
    sheet.view->unifiedToggle().set_active(true);
    ASSERT_TRUE(spinUntil([&] { return laidOutAtTheirWidth(*sheet.view); }));
    DiffTextView& unified = *sheet.view->textViews().at(0);
    EXPECT_GT(unified.shownColumns(), narrow);
    EXPECT_EQ(taggedText(unified, unified.changedTag(DiffLine::Kind::Removed)), "alpha");
    EXPECT_EQ(taggedText(unified, unified.changedTag(DiffLine::Kind::Added)), "omega");
}

// A one-line diff of a quarter megabyte: every paragraph the view lays out is a column wide.
TEST(ReviewSheet, AVeryLongLineIsLaidOutInBoundedPieces) {
    ChatStage stage;
    const std::string line(256 * 1024, 'x');
    SheetUnderTest sheet(stage, change(line + "a", line + "b"));
    ASSERT_TRUE(spinUntil([&] { return laidOutAtTheirWidth(*sheet.view); }));
    DiffTextView& unified = *sheet.view->textViews().at(0);
    Glib::RefPtr<Gtk::TextBuffer> buffer = unified.get_buffer();
    EXPECT_GT(buffer->get_line_count(), 2 * 256 * 1024 / (unified.shownColumns() + 2));
    for (int at = 0; at < buffer->get_line_count(); at += 97) {
        Gtk::TextIter end = buffer->get_iter_at_line(at);
        if (!end.ends_line()) end.forward_to_line_end();
        ASSERT_LE(end.get_line_offset(), unified.shownColumns() + 2);
    }
    EXPECT_EQ(unified.originalText(buffer->begin(), buffer->end()),
              "\u2212 " + line + "a\n+ " + line + "b");
}

using TagChanges = std::vector<std::pair<int, std::vector<std::string>>>;

// Each place where the tags change, up to byte `limit` of the buffer, with the names of the
// tags from there on.
TagChanges tagChanges(DiffTextView& view, int limit) {
    TagChanges out;
    Gtk::TextIter at = view.get_buffer()->begin();
    do {
        if (at.get_offset() >= limit) break;
        std::vector<std::string> names;
        for (const Glib::RefPtr<Gtk::TextTag>& tag : at.get_tags()) {
            names.push_back(tag->property_name().get_value().raw());
        }
        std::sort(names.begin(), names.end());
        out.emplace_back(at.get_offset(), std::move(names));
    } while (at.forward_to_tag_toggle({}));
    return out;
}

// A long diff goes into the text view over several turns, and the view then holds what one fill
// at once gives: the same text and the same tags (tints, markers, changed words, syntax, the
// blank lines that keep two columns level). While it fills, what is in already is the start of
// that, tags included.
TEST(ReviewSheet, ALongDiffFillsOverSeveralTurnsAsAtOnce) {
    std::string head;
    while (head.size() < 100 * 1024) head += "lorem ipsum ";
    std::string context;
    for (int i = 0; i < 300; ++i) {
        context += "const n" + std::to_string(i) + " = \"text\"; // note\n";
    }
    const PendingChange c = change(context + head + "alpha end\nkept\n" + context,
                                   context + head + "omega end\n\nkept\n" + context);
    PendingChange js = c;
    js.path = "site/app.js";
    const ReviewedDiff diff = ReviewedDiff::compute(js);

    struct Case {
        const char* name;
        std::vector<int> lines;
        bool level;
    };
    const Case cases[] = {
        {"unified", DiffTextView::unified(diff), false},
        {"old side, padded", DiffTextView::leftColumn(diff), true},
        {"new side, padded", DiffTextView::rightColumn(diff), true},
    };
    const int columns = 60;
    std::vector<int> heights = DiffTextView::heights(diff, DiffTextView::leftColumn(diff), columns);
    const std::vector<int> right =
        DiffTextView::heights(diff, DiffTextView::rightColumn(diff), columns);
    for (std::size_t row = 0; row < heights.size(); ++row) {
        heights[row] = std::max(heights[row], right[row]);
    }
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // What one fill at once gives, kept and the view let go before the sliced one fills:
        // laying out its thousands of lines would hold back the sliced view's turns for seconds.
        std::string wholeText;
        TagChanges wholeTags;
        std::string wholeOriginal;
        int wholeLines = 0;
        {
            DiffTextView atOnce("at once");
            atOnce.setFillSlice(0);
            atOnce.show(diff, k.lines, columns, k.level ? &heights : nullptr);
            ASSERT_TRUE(atOnce.filled());
            const Glib::RefPtr<Gtk::TextBuffer> whole = atOnce.get_buffer();
            wholeText = whole->get_text(true).raw();
            wholeTags = tagChanges(atOnce, std::numeric_limits<int>::max());
            wholeOriginal = atOnce.originalText(whole->begin(), whole->end());
            wholeLines = whole->get_line_count();
        }

        DiffTextView sliced("sliced");
        int inserts = 0;
        sliced.get_buffer()->signal_insert().connect(
            [&](const Gtk::TextIter&, const Glib::ustring&, int) { ++inserts; });
        sliced.show(diff, k.lines, columns, k.level ? &heights : nullptr);
        EXPECT_FALSE(sliced.filled()) << "the rest comes on later turns";
        int turns = 0;
        while (!sliced.filled()) {
            const std::string part = sliced.get_buffer()->get_text(true).raw();
            ASSERT_EQ(wholeText.compare(0, part.size(), part), 0) << "the start of the whole";
            ASSERT_EQ(part.back(), '\n') << "whole lines";
            // Up to the break that ends it, the part is tagged as the whole is.
            const int limit = sliced.get_buffer()->end().get_offset() - 1;
            TagChanges start;
            for (const auto& change : wholeTags) {
                if (change.first < limit) start.push_back(change);
            }
            ASSERT_EQ(tagChanges(sliced, limit), start);
            ASSERT_TRUE(spinUntil([&, before = inserts] { return inserts > before; }));
            ++turns;
        }
        EXPECT_GE(turns, 2);
        EXPECT_EQ(sliced.get_buffer()->get_text(true).raw(), wholeText);
        EXPECT_EQ(tagChanges(sliced, std::numeric_limits<int>::max()), wholeTags);
        EXPECT_EQ(sliced.originalText(sliced.get_buffer()->begin(), sliced.get_buffer()->end()),
                  wholeOriginal);
        EXPECT_EQ(sliced.get_buffer()->get_line_count(), wholeLines);
    }
}

TEST(ReviewSheet, FailedApprovalClosesTheSheetAndKeepsTheChange) {
    ChatStage stage;
    test::FakeResponse refused = test::FakeResponse::json(409, R"({"message":"conflict"})");
    refused.delay = std::chrono::milliseconds(100);
    stage.rig.acceptCommits("site/index.html", refused);
    const PendingChange c = change("a", "b");
    test::stageFor(*stage.rig.engine, c, stage.rig.site);
    SheetUnderTest sheet(stage, c);
    test::click(sheet.view->approveButton());
    // While the commit travels, neither button acts; the layouts still switch.
    EXPECT_FALSE(sheet.view->approveButton().get_sensitive());
    EXPECT_FALSE(sheet.view->discardButton().get_sensitive());
    test::click(sheet.view->discardButton());
    sheet.view->sideBySideToggle().set_active(true);
    EXPECT_EQ(sheet.view->textViews().size(), 2u);
    ASSERT_TRUE(spinUntil([&] { return sheet.destroyed; }));
    EXPECT_EQ(stage.rig.commits.size(), 1u);
    ASSERT_EQ(stage.rig.engine->pendingChanges().size(), 1u);
    EXPECT_TRUE(stage.rig.engine->lastError().has_value());
}

// The agent writes the file again while the sheet is open: the sheet shows the new version
// (counts, findings, diff) and Approve commits that one, the version on screen.
TEST(ReviewSheet, FollowsAReplacementAndCommitsTheVersionOnScreen) {
    ChatStage stage;
    stage.rig.acceptCommits("site/index.html");
    PendingChange first = change("a\n", "ONE\n");
    first.version = 1;
    test::stageFor(*stage.rig.engine, first, stage.rig.site);
    SheetUnderTest sheet(stage, first);
    EXPECT_FALSE(sheet.view->showsRiskBanner());
    ASSERT_NE(textOf(*sheet.view->textViews().front()).find("ONE"), std::string::npos);

    PendingChange second = first;
    second.newContent = "TWO\nTWO again\n";
    second.risks = {"Uses eval"};
    second.version = 2;
    AgentEngineTestPeer::setPendingChanges(*stage.rig.engine, {second});
    ASSERT_TRUE(spinUntil([&] {
        return !sheet.view->textViews().empty() &&
               textOf(*sheet.view->textViews().front()).find("TWO again") != std::string::npos;
    }));
    EXPECT_EQ(textOf(*sheet.view->textViews().front()).find("ONE"), std::string::npos);
    EXPECT_EQ(sheet.view->addedText(), "+2");
    EXPECT_TRUE(sheet.view->showsRiskBanner());
    EXPECT_EQ(sheet.controller->change().newContent, second.newContent);

    test::click(sheet.view->approveButton());
    ASSERT_TRUE(spinUntil([&] { return sheet.destroyed; }));
    ASSERT_EQ(stage.rig.commits.size(), 1u);
    EXPECT_EQ(stage.rig.commits[0].second["content"], base64Encode("TWO\nTWO again\n"));
    EXPECT_TRUE(stage.rig.engine->pendingChanges().empty());
}

// A change that leaves the list while its sheet is open (Approve All committed it, New Chat
// dropped it) closes the sheet: there is nothing left to approve.
TEST(ReviewSheet, ClosesWhenItsChangeLeavesTheList) {
    ChatStage stage;
    const PendingChange c = change("a", "b");
    test::stageFor(*stage.rig.engine, c, stage.rig.site);
    SheetUnderTest sheet(stage, c);
    stage.rig.engine->newChat();
    ASSERT_TRUE(spinUntil([&] { return sheet.destroyed; }));
    EXPECT_TRUE(stage.rig.commits.empty());
}

TEST(ReviewSheet, DiscardDropsTheChangeAndCloses) {
    ChatStage stage;
    const PendingChange c = change("a", "b");
    test::stageFor(*stage.rig.engine, c, stage.rig.site);
    SheetUnderTest sheet(stage, c);
    test::click(sheet.view->discardButton());
    ASSERT_TRUE(spinUntil([&] { return sheet.destroyed; }));
    EXPECT_TRUE(stage.rig.engine->pendingChanges().empty());
    EXPECT_TRUE(stage.rig.commits.empty());
}

}  // namespace
}  // namespace qv
