/*
 * Drives the history screen in a real window against a fake server and checks what it shows:
 * content states, day labels, rows, the details column, the pinned header and the gradual filling
 * of a long list. The fixture's route builds its answer from the fields status, commits and delay
 * at request time, so a test changes them and then refreshes to get another outcome. A test that
 * wants commits first stores a token and adds the blog workspace, and only then creates Shown,
 * which opens the window and waits until the view is mapped. Smaller tests at the end build a row,
 * the skeleton and the details without a server.
 */
#include "Views/History/HistoryView.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/listview.h>
#include <gtkmm/window.h>

#include "Controllers/History/CommitDates.h"
#include "Controllers/Shell/ShellTestKit.h"
#include "Services/Settings/SettingsStoreOperations.h"
#include "Support/FakeServer.h"
#include "Support/RunUntilDone.h"
#include "Support/Ui/Frames.h"
#include "Views/History/CommitDetails.h"
#include "Views/History/HistoryRow.h"
#include "Views/History/HistorySkeleton.h"
#include "Views/History/HistoryViewRig.h"
#include "Views/ScreenStage.h"
#include "Views/Shared/ChoiceMenuButton.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::FakeRequest;
using test::FakeResponse;
using test::FakeServer;
namespace ops = settings_store_operations;

// Noon keeps the fixture's dates away from midnight. Going back 24 hours lands on yesterday's
// calendar day even when a clock change moves the result to 11:00 or 13:00.
Date localNoonToday() {
    GDateTime* now = g_date_time_new_now_local();
    GDateTime* noon = g_date_time_new_local(g_date_time_get_year(now), g_date_time_get_month(now),
                                            g_date_time_get_day_of_month(now), 12, 0, 0);
    Date out{std::chrono::seconds(g_date_time_to_unix(noon))};
    g_date_time_unref(noon);
    g_date_time_unref(now);
    return out;
}

// Cuts the date to whole seconds and writes it in UTC to match the literal Z. The GLib string is
// copied before it is freed.
std::string isoDate(Date date) {
    GDateTime* t = g_date_time_new_from_unix_utc(
        std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch()).count());
    gchar* text = g_date_time_format(t, "%Y-%m-%dT%H:%M:%SZ");
    std::string out = text;
    g_free(text);
    g_date_time_unref(t);
    return out;
}

// Builds the nested shape of a commits answer: the sha at the top, with message, author name and
// date inside "commit". Entries keep the order of the vector, so tests list them newest first.
std::string commitsJson(const std::vector<CommitEntry>& commits) {
    Json out = Json::array();
    for (const auto& c : commits) {
        out.push_back({{"sha", c.sha},
                       {"commit",
                        {{"message", c.message},
                         {"author", {{"name", c.author}, {"date", isoDate(c.date)}}}}}});
    }
    return out.dump();
}

// Emits the signal directly, so connected handlers have run by the time this returns and a test
// can check their effect on the next line. No pointer event is involved.
void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

// One window holding one history view, for as long as the object lives. The world and the server
// must outlive it, because the view's controller is made from their settings and URL.
struct Shown {
    explicit Shown(test::ShellWorld& world, FakeServer& server, int width = 1200)
        : window(new Gtk::Window()) {
        auto context = world.context();
        context.gitHubBaseURL = server.url();
        view = Gtk::make_managed<HistoryView>(test::historyController(context));
        window->set_default_size(width, 800);
        window->set_child(*view);
        window->present();
        // Waiting for the map lets tests start from a view that is on screen.
        test::spinUntil([&] { return view->get_mapped(); });
    }
    ~Shown() {
        // GTK keeps its own reference to a toplevel until it is destroyed, so that comes before
        // the C++ wrapper is deleted. The managed view goes with its window.
        window->destroy();
        delete window;
    }
    // Finds a commit row by its title, passing over day headers and rows without an item. The
    // result is null when the wait ends without a match, so callers check it before use. List rows
    // are recycled, so look a row up again after the list changes instead of keeping the pointer.
    HistoryRow* row(const std::string& title) {
        // A row is bound once the list has laid it out, which a busy machine delays.
        HistoryRow* found = nullptr;
        test::spinUntil([&] {
            for (HistoryRow* r : view->boundRows()) {
                if (r->item() && !r->item()->isHeader() && r->title() == title) found = r;
            }
            return found != nullptr;
        });
        return found;
    }
    Gtk::Window* window;
    HistoryView* view;
};

// The blog workspace is prepared here but not added to the settings, and no token is stored. Each
// test does what it needs, which leaves the cases without a site or without a token open.
class HistoryViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        blog.name = "Blog";
        blog.gitOwner = "ana";
        blog.gitRepo = "blog";
        blog.gitBranch = "main";
        server.route("GET", "/repos/ana/blog/commits", [this](const FakeRequest&) {
            // Any status other than 200 is answered at once; the delay applies to successful
            // answers alone.
            if (status != 200) return FakeResponse::json(status, "down");
            FakeResponse response = FakeResponse::json(200, commitsJson(commits));
            response.delay = delay;
            return response;
        });
    }

    test::ShellWorld world;
    FakeServer server;
    SiteWorkspace blog;
    // Must stay declared before commits, whose initializer reads it: members are initialized in
    // order of declaration.
    Date noon = localNoonToday();
    // The first message opens with blank lines to test how a title is picked. The hashes are 11
    // and 3 characters long, to test both a shortened hash and one that is already short.
    std::vector<CommitEntry> commits{
        {"aaaaaaa1111", "\n\nFix header\n\nbody", "Ana", noon},
        {"bbbbbbb2222", "Add page", "Kim", noon - 24h},
        {"ccc", "Start", "Zed", noon - 72h},
    };
    int status = 200;
    std::chrono::milliseconds delay{0};
};

TEST_F(HistoryViewTest, WithoutSitesTheHeaderStaysAndNothingIsAsked) {
    Shown shown(world, server);
    test::waitFor([&] { return shown.view->shownContent() == HistoryContent::NoSites; },
                  "the no-sites content");
    EXPECT_EQ(shown.view->shownContent(), HistoryContent::NoSites);
    EXPECT_EQ(shown.view->siteMenu().choices(),
              (std::vector<ChoiceMenuButton::Choice>{{"", "Active Site"}}));
    EXPECT_EQ(shown.view->siteMenu().shownLabel(), "Active Site");
    EXPECT_TRUE(shown.view->searchField().get_visible());
    EXPECT_TRUE(shown.view->refreshButton().get_visible());
    // Without a site there is no repository to ask about, so the server must have seen no request.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(HistoryViewTest, DaysRowsAndTheDetailsColumn) {
    world.keychain->set("tok", "github.token");
    ops::addWorkspace(*world.settings, blog);
    Shown shown(world, server);
    ASSERT_TRUE(
        test::spinUntil([&] { return shown.view->shownContent() == HistoryContent::List; }));
    // 72 hours back is neither today nor yesterday, so that day is labelled with its abbreviated
    // date.
    EXPECT_EQ(shown.view->dayLabels(),
              (std::vector<std::string>{"Today", "Yesterday",
                                        commit_dates::abbreviatedDate(noon - 72h)}));
    HistoryRow* fix = shown.row("Fix header");
    ASSERT_NE(fix, nullptr);
    EXPECT_EQ(fix->shortSha(), "aaaaaaa");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // What follows the last dot is left unchecked.
    EXPECT_EQ(fix->meta().rfind("Ana · main · ", 0), 0u) << fix->meta();
    ASSERT_NE(shown.row("Start"), nullptr);
    EXPECT_EQ(shown.row("Start")->shortSha(), "ccc");

    EXPECT_FALSE(shown.view->showsDetails());
    click(fix->button());
    EXPECT_TRUE(shown.view->showsDetails());
    ASSERT_NE(shown.view->details(), nullptr);
    // The details keep the message whole, leading blank lines included, while the row's title is
    // its first line with text.
    EXPECT_EQ(shown.view->details()->message(), "\n\nFix header\n\nbody");
    const auto& details = shown.view->details()->details();
    ASSERT_EQ(details.size(), 4u);
    EXPECT_EQ(details[0], (std::pair<std::string, std::string>{"Author", "Ana"}));
    EXPECT_EQ(details[2], (std::pair<std::string, std::string>{"Branch", "main"}));
    EXPECT_EQ(details[3], (std::pair<std::string, std::string>{"Full hash", "aaaaaaa1111"}));
    // Selection is checked in two places, the item's own state and the style class on the button,
    // and the row is looked up afresh each time.
    EXPECT_TRUE(shown.row("Fix header")->item()->selected());
    EXPECT_TRUE(shown.row("Fix header")->button().has_css_class("qv-selected"));
    EXPECT_FALSE(shown.row("Add page")->button().has_css_class("qv-selected"));

    click(shown.view->details()->closeButton());
    EXPECT_FALSE(shown.view->showsDetails());
    EXPECT_FALSE(shown.row("Fix header")->item()->selected());
}

TEST_F(HistoryViewTest, TheDetailsColumnKeepsItsWidthBesideTheList) {
    installAppStyles();
    // A long message wraps inside the column; it does not widen it.
    std::string words;
    // Eighty repeats of seven characters give a body of 560 characters without a line break, far
    // wider than the column.
    for (int i = 0; i < 80; ++i) words += " header";
    commits[0].message = "Fix header\n\n" + words;
    world.keychain->set("tok", "github.token");
    ops::addWorkspace(*world.settings, blog);
    for (int width : {900, 1180, 1600}) {
        SCOPED_TRACE(width);
        // Each width gets its own window, which is destroyed at the end of the round, so no
        // selection carries over.
        Shown shown(world, server, width);
        ASSERT_TRUE(
            test::spinUntil([&] { return shown.view->shownContent() == HistoryContent::List; }));
        HistoryRow* fix = shown.row("Fix header");
        ASSERT_NE(fix, nullptr);
        click(fix->button());
        Gtk::Widget& column = shown.view->detailsColumn();
        // Measured once the column has slid in against the window's trailing edge.
        ASSERT_TRUE(test::spinUntil([&] {
            // The bounds are relative to the view, so the column has arrived when its left edge
            // plus its width equals the window's width. Checking the width alone could pass while
            // it still slides.
            const graphene_rect_t bounds = test::boundsIn(column, *shown.view);
            return shown.view->get_width() == width && column.get_width() > 0 &&
                   bounds.origin.x + bounds.size.width == width;
        }));
        // At least 280, at most 430, and here the ideal 340; the list takes the rest.
        EXPECT_EQ(column.get_width(), 340);
        // One pixel belongs to neither side: at 900 the list gets 559.
        EXPECT_EQ(shown.view->listScroller().get_width(), width - 340 - 1);
    }
}

TEST_F(HistoryViewTest, ContentStatesFollowTheLoadAndTheSearch) {
    world.keychain->set("tok", "github.token");
    ops::addWorkspace(*world.settings, blog);
    // Holds the answer back long enough for the skeleton to be seen before the list replaces it.
    delay = 300ms;
    Shown shown(world, server);
    ASSERT_TRUE(
        test::spinUntil([&] { return shown.view->shownContent() == HistoryContent::Skeleton; }));
    EXPECT_FALSE(shown.view->refreshButton().get_sensitive());
    ASSERT_TRUE(
        test::spinUntil([&] { return shown.view->shownContent() == HistoryContent::List; }));
    EXPECT_TRUE(shown.view->refreshButton().get_sensitive());

    // "FIX" shows that case is ignored, and "b222" is found in the middle of the hash bbbbbbb2222.
    // Two blanks filter nothing out, so the three commits stay.
    struct Case {
        const char* search;
        HistoryContent content;
        std::size_t rows;
    } cases[] = {
        {"FIX", HistoryContent::List, 1}, {"b222", HistoryContent::List, 1},
        {"  ", HistoryContent::List, 3},  {"nothing", HistoryContent::NoMatches, 0},
        {"", HistoryContent::List, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        shown.view->searchField().set_text(c.search);
        // Checked without spinning the loop, so the search must take effect before set_text
        // returns.
        EXPECT_EQ(shown.view->shownContent(), c.content);
        EXPECT_EQ(shown.view->controller().filtered().size(), c.rows);
    }

    // A failed refresh keeps the list; with nothing listed, the error panel shows.
    status = 500;
    delay = 0ms;
    click(shown.view->refreshButton());
    // Waits for the error message because the content does not change here: the list is still up
    // after the failure.
    ASSERT_TRUE(
        test::spinUntil([&] { return shown.view->controller().errorMessage().has_value(); }));
    EXPECT_EQ(shown.view->shownContent(), HistoryContent::List);
    // An empty answer that succeeds does replace the list, unlike the failed refresh before it.
    commits.clear();
    status = 200;
    click(shown.view->refreshButton());
    ASSERT_TRUE(
        test::spinUntil([&] { return shown.view->shownContent() == HistoryContent::NoCommits; }));
    // With commits loaded, blanks list them all. With none loaded, the same kind of text turns
    // NoCommits into NoMatches, so a blank search still counts as text in the field.
    shown.view->searchField().set_text("   ");
    EXPECT_EQ(shown.view->shownContent(), HistoryContent::NoMatches);
}

TEST_F(HistoryViewTest, TheErrorPanelAsksForATokenAndTriesAgain) {
    // The workspace is there but no token, which is enough to bring up the error panel.
    ops::addWorkspace(*world.settings, blog);
    Shown shown(world, server);
    ASSERT_TRUE(
        test::spinUntil([&] { return shown.view->shownContent() == HistoryContent::Error; }));
    world.keychain->set("tok", "github.token");
    shown.view->controller().refresh();  // what "Try Again" does
    ASSERT_TRUE(
        test::spinUntil([&] { return shown.view->shownContent() == HistoryContent::List; }));
}

TEST_F(HistoryViewTest, ThePinnedHeaderNamesTheDayAtTheTopEdge) {
    world.keychain->set("tok", "github.token");
    ops::addWorkspace(*world.settings, blog);
    commits.clear();
    // Forty rows for each of two days make the list much taller than the 800-pixel window, so
    // there is room to scroll well into either day.
    for (int i = 0; i < 40; ++i) {
        commits.push_back({"t" + std::to_string(i), "Today " + std::to_string(i), "Ana", noon});
    }
    for (int i = 0; i < 40; ++i) {
        commits.push_back(
            {"y" + std::to_string(i), "Yesterday " + std::to_string(i), "Kim", noon - 24h});
    }
    Shown shown(world, server);
    ASSERT_TRUE(
        test::spinUntil([&] { return shown.view->shownContent() == HistoryContent::List; }));
    // The pinned header follows the list's layout at each scroll position.
    auto pinnedBecomes = [&](const std::string& label) {
        return test::waitFor(
            [&] {
                // Updates the header on each try, so a try made before the layout caught up does
                // not leave an old label standing.
                shown.view->updatePinnedHeader();
                return shown.view->pinnedLabel() == label;
            },
            "the pinned header \"" + label + "\"");
    };
    test::waitForLayout(*shown.view, "the history list laid out");
    EXPECT_EQ(shown.view->pinnedLabel(), "");  // at the top the day's own header shows
    auto adjustment = shown.view->listScroller().get_vadjustment();
    // 300 pixels down, the top edge has left the first header behind but is still among the forty
    // rows of today.
    adjustment->set_value(300);
    pinnedBecomes("Today");
    EXPECT_EQ(shown.view->pinnedLabel(), "Today");
    // The largest value an adjustment can take is its upper bound less one page, which is the very
    // end of the list.
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    pinnedBecomes("Yesterday");
    EXPECT_EQ(shown.view->pinnedLabel(), "Yesterday");
}

// Checks that a long list starts with a limited batch and is filled up later, and that a search
// made while scrolled down brings its whole result.
TEST_F(HistoryViewTest, ALongHistoryComesAScreenfulFirstAndKeepsTheReadersPlace) {
    world.keychain->set("tok", "github.token");
    ops::addWorkspace(*world.settings, blog);
    commits.clear();
    // The integer division comes first, so i / 200 * 24 gives 0, 24 or 48 hours: three days of 200
    // commits each.
    for (int i = 0; i < 600; ++i) {
        commits.push_back({"s" + std::to_string(i), "Change " + std::to_string(i), "Ana",
                           noon - std::chrono::hours(i / 200 * 24)});
    }
    Shown shown(world, server);
    // Counts the items in the list's model, day headers included, whether or not a widget is bound
    // to them.
    auto inList = [&] {
        auto* list = dynamic_cast<Gtk::ListView*>(shown.view->listScroller().get_child());
        return g_list_model_get_n_items(G_LIST_MODEL(list->get_model()->gobj()));
    };
    const guint rows = 600 + 3;  // and a header a day
    ASSERT_TRUE(
        test::spinUntil([&] { return shown.view->shownContent() == HistoryContent::List; }));
    EXPECT_LE(inList(), 80u);
    ASSERT_TRUE(test::spinUntil([&] { return inList() == rows; }));
    // The model now holds 603 items, but widgets are bound for only a part of them.
    EXPECT_LE(shown.view->boundRows().size(), 220u);

    // Scrolled down, a narrower list comes whole, so the place can be kept.
    shown.view->listScroller().get_vadjustment()->set_value(2000);
    // "Change 1" is contained in the messages numbered 1, 10 to 19 and 100 to 199, which makes
    // 111. They share the first day, so the list should hold 112 items, more than the first batch
    // of at most 80.
    shown.view->searchField().set_text("Change 1");
    test::waitFor(
        [&] {
            // Compares the model with the controller's own result, so the wait ends only when the
            // filter has narrowed and the list has caught up with it.
            const auto n = shown.view->controller().filtered().size();
            return n < 600u && inList() == n + shown.view->dayLabels().size();
        },
        "the narrowed list");
    const auto matches = shown.view->controller().filtered().size();
    ASSERT_GT(matches, 100u);
    ASSERT_LT(matches, 600u);
    EXPECT_EQ(inList(), matches + shown.view->dayLabels().size());
}

// Binds rows directly, without a list or window. The second case has leading blank lines, a hash
// shorter than seven characters and an empty branch, which must leave the branch and its dot out
// of the meta line.
TEST(HistoryRowTest, TitlesMetaAndHash) {
    struct Case {
        CommitEntry commit;
        std::string branch;
        const char* title;
        const char* metaStart;
        const char* sha;
    } cases[] = {
        {{"0123456789", "One line only", "Ana", qv::now()},
         "main",
         "One line only",
         "Ana · main · ",
         "0123456"},
        {{"abc", "\n\nFirst real line\nmore", "Kim", qv::now()},
         "",
         "First real line",
         "Kim · ",
         "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        HistoryRow row([](const CommitEntry&) {});
        row.bind(HistoryRowItem::commit(c.commit), c.branch);
        EXPECT_EQ(row.title(), c.title);
        EXPECT_EQ(row.meta().rfind(c.metaStart, 0), 0u) << row.meta();
        // Without a branch there is no second dot.
        EXPECT_EQ(row.meta().find(" · ", std::string(c.metaStart).size()), std::string::npos);
        EXPECT_EQ(row.shortSha(), c.sha);
    }
}

TEST(HistorySkeletonTest, EightStillRowsWithGrowingBars) {
    HistorySkeleton skeleton;
    // Each bar is 17 pixels wider than the one before: 220 for the first and 220 + 7 * 17 = 339
    // for the eighth.
    EXPECT_EQ(skeleton.shownFirstBarWidths(),
              (std::vector<int>{220, 237, 254, 271, 288, 305, 322, 339}));
}

TEST(CommitDetailsTest, TheDetailsEndWithTheFullHash) {
    CommitDetails details({"0123abcd", "Message", "Ana", qv::now()}, std::nullopt);
    ASSERT_FALSE(details.details().empty());
    EXPECT_EQ(details.details().back().first, "Full hash");
    // Every text shown is the commit's own or a field's name, no note about the request.
    std::vector<Gtk::Widget*> pending{&details};
    // Walks the widget tree from the details down, with a vector as the stack, so labels nested at
    // any depth are read. The order of the visit does not matter.
    while (!pending.empty()) {
        Gtk::Widget* widget = pending.back();
        pending.pop_back();
        if (auto* label = dynamic_cast<Gtk::Label*>(widget)) {
            const std::string text = label->get_text();
            EXPECT_EQ(text.find("statistics"), std::string::npos) << text;
            EXPECT_EQ(text.find("request"), std::string::npos) << text;
        }
        for (Gtk::Widget* c = widget->get_first_child(); c; c = c->get_next_sibling()) {
            pending.push_back(c);
        }
    }
}

// Tells a missing site from a site with an empty branch: the first reads "Unknown", the second
// shows the empty text as it is.
TEST(CommitDetailsTest, WithoutASiteTheBranchIsUnknown) {
    CommitDetails none({"sha1", "Message", "Ana", qv::now()}, std::nullopt);
    EXPECT_EQ(none.details()[2], (std::pair<std::string, std::string>{"Branch", "Unknown"}));
    SiteWorkspace site;
    site.gitBranch = "";
    CommitDetails empty({"sha1", "Message", "Ana", qv::now()}, site);
    EXPECT_EQ(empty.details()[2], (std::pair<std::string, std::string>{"Branch", ""}));
}

}  // namespace
}  // namespace qv
