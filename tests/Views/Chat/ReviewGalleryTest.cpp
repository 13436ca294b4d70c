/*
 * Renders the review views to image files for people to look at, and checks little more than the
 * number of files written. Helpers make the sample changes; each test then sets up a stage, puts
 * in its data and hands the gallery a function that builds the widget or window. The data has to
 * be in place before that function returns, since what it returns is what gets drawn. Each call to
 * the gallery here is expected to give two files.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Support/Ui/Gallery.h"
#include "Views/Chat/AgentExecutionRail.h"
#include "Views/Chat/ChatStage.h"
#include "Views/Chat/ConversationsSheet.h"
#include "Views/Chat/PendingChangesBar.h"
#include "Views/Diff/ReviewSheet.h"
#include "Views/Shared/Layout.h"

namespace qv {
namespace {

using test::ChatStage;

// The two contents differ in several ways at once: changed lines, an added link, an added blank
// line, and lines that stay the same between them. One sample thus shows each kind of row in the
// diff. An empty risk list means no risk to show.
PendingChange edit(std::string path, std::vector<std::string> risks = {}) {
    PendingChange c;
    c.path = std::move(path);
    c.oldContent =
        "<header class=\"hero\">\n"
        "  <!-- the site's name -->\n"
        "  <h1>Orchard</h1>\n"
        "  <p>Fresh apples, every day.</p>\n"
        "</header>\n"
        "<main>\n"
        "  <p>Open 9 to 5.</p>\n"
        "</main>\n";
    c.newContent =
        "<header class=\"hero hero--tall\">\n"
        "  <!-- the site's name -->\n"
        "  <h1>Orchard Farm</h1>\n"
        "  <p>Fresh apples, every day.</p>\n"
        "  <a class=\"cta\" href=\"/visit\">Plan a visit</a>\n"
        "</header>\n"
        "<main>\n"
        "\n"
        "  <p>Open 8 to 6.</p>\n"
        "</main>\n";
    c.message = "Taller hero";
    c.risks = std::move(risks);
    return c;
}

// One word changed deep in a long line, as a minified stylesheet or a paragraph of copy has.
PendingChange longLine() {
    // The sentence has 53 characters, so the loop stops after twelve of them, at 636. The hours
    // that differ come after that, far beyond the width of a sheet.
    std::string words;
    while (words.size() < 600) words += "Fresh apples from the orchard, picked every morning. ";
    PendingChange c;
    c.path = "index.html";
    c.oldContent = "<main>\n  <p>" + words + "Open 9 to 5 on weekdays.</p>\n</main>\n";
    c.newContent = "<main>\n  <p>" + words + "Open 8 to 6 on weekdays.</p>\n</main>\n";
    c.message = "Longer hours";
    return c;
}

// The old content is left unset, which is what makes this a new file.
PendingChange newFile() {
    PendingChange c;
    c.path = "styles/visit.css";
    c.newContent = ".cta {\n  color: #0a7;\n  padding: 12px 20px !important;\n}\n/* spacing */\n";
    c.message = "Add the visit button's style";
    return c;
}

// The paths repeat after seven: many(3) gives index.html, styles/site.css and about/index.html,
// and an eighth change would be index.html again.
std::vector<PendingChange> many(std::size_t count) {
    const char* paths[] = {"index.html",      "styles/site.css", "about/index.html",
                           "images/hero.png", "scripts/menu.js", "blog/2024/harvest-festival.html",
                           "README.md"};
    std::vector<PendingChange> out;
    for (std::size_t i = 0; i < count; ++i) out.push_back(edit(paths[i % 7]));
    return out;
}

TEST(ReviewGallery, PendingChangesBar) {
    for (std::size_t count : {1u, 2u, 7u}) {
        ChatStage stage;
        AgentEngineTestPeer::setPendingChanges(*stage.rig.engine, many(count));
        // Created after the changes are set, so the bar has them from the start instead of being
        // drawn empty.
        auto controller = ChatController::create({.engine = stage.rig.engine,
                                                  .settings = stage.rig.settings,
                                                  .preferences = stage.rig.preferences});
        auto files = test::renderGallery(
            "pending-bar-" + std::to_string(count),
            [&] { return Gtk::make_managed<PendingChangesBar>(controller); }, {{900, 64}});
        EXPECT_EQ(files.size(), 2u);
        // Closed once the pictures are done and while the stage that owns its engine is still
        // there.
        controller->close();
    }
}

TEST(ReviewGallery, ReviewSheets) {
    struct Shot {
        const char* name;
        PendingChange change;
        bool sideBySide;
        bool withSite;
    };
    // Each row changes one thing against the first: the layout, the kind of file, the risk or the
    // presence of a site. The long line is drawn in both layouts, as the space for it differs.
    const Shot shots[] = {
        {"review-unified", edit("index.html"), false, true},
        {"review-side-by-side", edit("index.html"), true, true},
        {"review-new-file", newFile(), false, true},
        {"review-risk-high", edit("index.html", {"Adds an external script from cdn.example"}),
         false, true},
        {"review-risk-medium", edit("index.html", {"Inline event handler on a link"}), false, true},
        {"review-no-site", edit("index.html"), false, false},
        {"review-long-line-unified", longLine(), false, true},
        {"review-long-line-side-by-side", longLine(), true, true},
    };
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        ChatStage stage(shot.withSite);
        auto files = test::renderWindowGallery(shot.name, [&]() -> Gtk::Window* {
            // The controller is made inside the function, so a sheet never shares its review with
            // an earlier one.
            auto controller = ReviewController::create(
                {.engine = stage.rig.engine, .settings = stage.rig.settings}, shot.change);
            auto* sheet = layout::make<ReviewSheet>(controller);
            // The diff is not ready as soon as the controller exists. Without this wait the
            // picture could show a sheet that has no diff yet.
            test::spinUntil([&] { return controller->diff().has_value(); });
            sheet->sideBySideToggle().set_active(shot.sideBySide);
            return sheet;
        });
        EXPECT_EQ(files.size(), 2u);
    }
}

TEST(ReviewGallery, ExecutionRail) {
    using S = ToolEvent::Status;
    ChatStage stage;
    auto event = [](std::string summary, S status) {
        ToolEvent e;
        e.name = "read_file";
        e.summary = std::move(summary);
        e.status = status;
        return e;
    };
    // One running, two successful and one failed event fill the different parts of the rail. The
    // failed one is far longer than a line at 320 points, to show how long text is treated.
    const std::vector<ToolEvent> events = {
        event("Reading styles/site.css to find the hero's padding", S::Running),
        event("Listed the repository", S::Success), event("Read index.html", S::Success),
        event("Could not read images/hero-large.png: the file is larger than the limit for "
              "reading through the contents API, so it was skipped",
              S::Failure)};
    std::vector<PendingChange> changes = many(3);
    // The risk goes on styles/site.css, the second path from many(3), so rows with and without a
    // risk stand side by side.
    changes[1].risks = {"Uses eval"};
    // A fourth change with a very long path shows how a file row copes with a name wider than the
    // rail.
    changes.push_back(edit("blog/2024/a-very-long-folder-name/harvest-festival-announcement.html"));
    auto files = test::renderGallery("execution-rail",
                                     [&] {
                                         auto* rail = Gtk::make_managed<AgentExecutionRail>();
                                         rail->update(events, changes, AgentState::RunningTool);
                                         return rail;
                                     },
                                     {{320, 640}});
    EXPECT_EQ(files.size(), 2u);
}

TEST(ReviewGallery, ConversationsSheet) {
    ChatStage stage;
    const char* titles[] = {"Hero spacing on phones", "Sticky header", "Footer links",
                            "Blog index pagination", "Contact form"};
    ConversationRef open;
    for (const char* title : titles) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // distinct update times
        ChatMessage m;
        m.role = ChatRole::User;
        m.text = std::string(title) + ", please";
        ChatMessage answer;
        answer.role = ChatRole::Assistant;
        answer.text = "Done.";
        // Each pass overwrites this, so after the loop it refers to the last one saved, "Contact
        // form".
        open = stage.rig.conversations->save(title, {m, answer}, stage.rig.site.id, std::nullopt);
    }
    // Loaded before the sheet is built, so that the list is drawn with one conversation open.
    stage.rig.engine->loadConversation(*open);
    auto files = test::renderWindowGallery("conversations", [&]() -> Gtk::Window* {
        return layout::make<ConversationsSheet>(stage.conversationsController());
    });
    EXPECT_EQ(files.size(), 2u);
    // A second stage with nothing saved in it gives the sheet its empty state, untouched by the
    // conversations above.
    ChatStage empty;
    files = test::renderWindowGallery("conversations-empty", [&]() -> Gtk::Window* {
        return layout::make<ConversationsSheet>(empty.conversationsController());
    });
    EXPECT_EQ(files.size(), 2u);
}

}  // namespace
}  // namespace qv
