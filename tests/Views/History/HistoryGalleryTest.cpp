/*
 * Renders the history screen to picture files in a range of states and checks how many files come
 * out: two for each window size asked for. The fixture holds a fake server whose commits route
 * reads failing and delay when a request arrives, so those fields and the token must be set before
 * the view is built. A view built by make is recorded in shown, and the readiness conditions
 * passed to renderGallery look at that pointer. Steps that need a mapped view, such as selecting a
 * commit or typing a search, are handed to make as a callback.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include "Controllers/Shell/ShellTestKit.h"
#include "Services/Settings/SettingsStoreOperations.h"
#include "Support/FakeServer.h"
#include "Support/RunUntilDone.h"
#include "Support/Ui/Gallery.h"
#include "Views/History/HistoryView.h"
#include "Views/History/HistoryViewRig.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::FakeRequest;
using test::FakeResponse;
using test::FakeServer;
namespace ops = settings_store_operations;

// Formats in UTC, which the literal Z in the pattern promises. Fractions of a second are cut off,
// so the epoch gives 1970-01-01T00:00:00Z.
std::string isoDate(Date date) {
    GDateTime* t = g_date_time_new_from_unix_utc(
        std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch()).count());
    gchar* text = g_date_time_format(t, "%Y-%m-%dT%H:%M:%SZ");
    // GLib allocates the text, so it is copied before it is freed.
    std::string out = text;
    g_free(text);
    g_date_time_unref(t);
    return out;
}

class HistoryGallery : public ::testing::Test {
protected:
    void SetUp() override {
        SiteWorkspace blog;
        blog.name = "Orchard";
        blog.gitOwner = "octo";
        blog.gitRepo = "orchard";
        ops::addWorkspace(*world.settings, blog);
        const Date now = qv::now();
        const char* messages[] = {"Fix the header on small screens",
                                  "Add the spring menu",
                                  "Tighten the footer spacing\n\nAlso renames the footer partial",
                                  "Update opening hours",
                                  "Compress hero images",
                                  "Add a contact form",
                                  "Start the site"};
        Json commits = Json::array();
        // The bound must match the number of messages. Ages run 5, 20, 35 up to 95 hours, so the
        // commits are listed newest first and spread over several days.
        for (int i = 0; i < 7; ++i) {
            const Date date = now - std::chrono::hours(5 + i * 15);
            commits.push_back(
                {{"sha", std::string(40, static_cast<char>('a' + i))},
                 {"commit",
                  {{"message", messages[i]},
                   {"author",
                    {{"name", i % 2 ? "Kim Park" : "Ana Silva"}, {"date", isoDate(date)}}}}}});
        }
        // The body is serialized once and captured by value, while failing and delay are read
        // through this on each request. An error is answered before the delay is looked at, so it
        // comes at once.
        server.route("GET", "/repos/octo/orchard/commits",
                     [this, body = commits.dump()](const FakeRequest&) {
                         if (failing) return FakeResponse::json(502, "upstream failed");
                         FakeResponse response = FakeResponse::json(200, body);
                         response.delay = delay;
                         return response;
                     });
    }

    // Hands back a managed view for the gallery to place. The callback waits for the map signal
    // and then for an idle, so it runs from the main loop and not inside the signal handler; it
    // may spin the loop itself.
    Gtk::Widget* make(std::function<void(HistoryView&)> arrange = {}) {
        auto context = world.context();
        context.gitHubBaseURL = server.url();
        auto* view = Gtk::make_managed<HistoryView>(test::historyController(context));
        shown = view;
        if (arrange) {
            view->signal_map().connect([view, arrange] {
                // Tracked: a view whose picture is taken goes before a late idle runs.
                Glib::signal_idle().connect_once(
                    sigc::track_obj([view, arrange] { arrange(*view); }, *view));
            });
        }
        return view;
    }

    test::ShellWorld world;
    FakeServer server;
    HistoryView* shown = nullptr;  // the view of the picture being taken
    bool failing = false;
    std::chrono::milliseconds delay{0};
};

TEST_F(HistoryGallery, TheListWithItsDetails) {
    world.keychain->set("tok", "github.token");
    auto files = test::renderGallery(
        "history-list",
        [&] {
            return make([](HistoryView& view) {
                test::spinUntil([&] { return view.shownContent() == HistoryContent::List; });
                const auto& commits = view.controller().commits();
                // The wait can end without a list, so the size is checked before the second commit
                // is taken.
                if (commits.size() > 1) view.controller().select(commits[1]);
            });
        },
        {{1200, 800}, {900, 700}, {1180, 780}, {1600, 1000}},
        [&] { return shown && shown->detailsRevealed(); });
    EXPECT_EQ(files.size(), 8u);
}

TEST_F(HistoryGallery, TheOtherStates) {
    struct State {
        const char* name;
        bool token;
        bool failing;
        std::chrono::milliseconds delay;
        const char* search;
        HistoryContent content;
    };
    // The five-second delay holds the answer back so that the skeleton is what the picture
    // catches.
    const State states[] = {
        {"history-loading", true, false, 5000ms, "", HistoryContent::Skeleton},
        {"history-error", true, true, 0ms, "", HistoryContent::Error},
        {"history-no-token", false, false, 0ms, "", HistoryContent::Error},
        {"history-no-matches", true, false, 0ms, "zzz", HistoryContent::NoMatches},
    };
    for (const State& state : states) {
        if (state.token) {
            world.keychain->set("tok", "github.token");
        } else {
            // The world is shared by the loop's rounds, so a token set by an earlier round has to
            // be taken out again.
            world.keychain->remove("github.token");
        }
        failing = state.failing;
        delay = state.delay;
        const std::string search = state.search;
        auto files = test::renderGallery(
            state.name,
            [&] {
                return make([search](HistoryView& view) {
                    // A search is typed into the loaded list.
                    if (!search.empty()) {
                        test::spinUntil(
                            [&] { return view.shownContent() == HistoryContent::List; });
                    }
                    view.searchField().set_text(search);
                });
            },
            {{1000, 700}}, [&] { return shown && shown->shownContent() == state.content; });
        EXPECT_EQ(files.size(), 2u) << state.name;
    }

    // A separate world without any workspace gives the empty picture. This view bypasses make, so
    // shown is not updated and no readiness condition is passed.
    test::ShellWorld empty;
    auto none = test::renderGallery(
        "history-empty",
        [&] { return Gtk::make_managed<HistoryView>(test::historyController(empty.context())); },
        {{1000, 700}});
    EXPECT_EQ(none.size(), 2u);
}

}  // namespace
}  // namespace qv
