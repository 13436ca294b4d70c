/*
 * Renders the dashboard to pictures at a list of window sizes: without a site, with a site and its
 * commits, and in three states of the recent activity. A rig supplies the data and a factory
 * callback builds the view; where commits matter, a second callback tells when the controller has
 * reached the state to be pictured. The tests check how many files come out, two for each size,
 * and not what the pictures show.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Support/Ui/Gallery.h"
#include "Views/CommandCenter/CommandCenterView.h"
#include "Views/CommandCenter/DashboardViewRig.h"
#include "Views/Shared/Layout.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

// The widths where the dashboard's layout switches, two common window sizes and a wide one.
const std::vector<test::GallerySize> kWidths = {{559, 900},  {560, 900},  {760, 900},  {840, 900},
                                                {1180, 780}, {1440, 900}, {1600, 1000}};

// GitHub's date form for a moment `ago` before now.
std::string githubDate(std::chrono::seconds ago) {
    GDateTime* now = g_date_time_new_now_utc();
    // A GLib date is immutable, so going back in time makes a second object, and both need their
    // own unref. The age is negated because `ago` counts backwards from now.
    GDateTime* then = g_date_time_add_seconds(now, -static_cast<double>(ago.count()));
    gchar* text = g_date_time_format(then, "%Y-%m-%dT%H:%M:%SZ");
    std::string out(text);
    g_free(text);
    g_date_time_unref(then);
    g_date_time_unref(now);
    return out;
}

// The ages are counted from the present moment, so the rows stay 2, 26 and 72 hours old on
// whatever day the gallery is rendered.
std::vector<test::CommitFixture> sampleCommits() {
    return {
        {"4f2c9e1a7b3d5c8e9f0a1b2c3d4e5f6a7b8c9d0e", "Tighten the hero copy and call-to-action",
         "Quorvane Agent", githubDate(2h)},
        {"9a1b2c3d4e5f60718293a4b5c6d7e8f901234567", "Add alt text to the portfolio images",
         "Ada Lovelace", githubDate(26h)},
        {"0c1d2e3f4a5b6c7d8e9f0a1b2c3d4e5f6a7b8c9d", "Fix contrast of the footer links",
         "Grace Hopper", githubDate(72h)},
    };
}

}  // namespace

TEST(CommandCenterGallery, WithoutASite) {
    test::DashboardViewRig d(false);
    auto files = test::renderGallery(
        "command-center-no-site", [&] { return d.view(); }, kWidths);
    EXPECT_EQ(files.size(), kWidths.size() * 2);
}

TEST(CommandCenterGallery, WithASite) {
    test::DashboardViewRig d;
    d.serveCommits(sampleCommits());
    CommandCenterView* view = nullptr;
    auto files = test::renderGallery(
        "command-center", [&] { return view = d.view(); }, kWidths,
        [&] {
            return view->controller().recentCommits().size() == 3 &&
                   !view->controller().isLoadingCommits();
        });
    EXPECT_EQ(files.size(), kWidths.size() * 2);
}

TEST(CommandCenterGallery, RecentActivityStates) {
    struct State {
        const char* name;
        test::FakeResponse reply;
        bool loading;
        std::size_t commits;
    };
    test::FakeResponse held = test::FakeResponse::json(200, "[]");
    held.held = true;  // still out when the picture is taken
    // The table copies each reply, so `held` has to be flagged before this point.
    const State states[] = {
        {"loading", held, true, 0},
        {"empty", test::FakeResponse::json(401, R"({"message":"Bad credentials"})"), false, 0},
        {"listed", test::FakeResponse::json(200, test::commitListBody(sampleCommits())), false, 3},
    };
    for (const State& s : states) {
        SCOPED_TRACE(s.name);
        test::DashboardViewRig d;
        d.serve(s.reply);
        CommandCenterView* view = nullptr;
        auto files = test::renderGallery(
            std::string("command-center-commits-") + s.name, [&] { return view = d.view(); },
            {{1000, 1000}},
            [&] {
                // A controller that has not begun to load has no commits and is not loading, just
                // like the empty state. A request seen by the server tells the two apart.
                return !d.rig.server.requests().empty() &&
                       view->controller().isLoadingCommits() == s.loading &&
                       view->controller().recentCommits().size() == s.commits;
            });
        EXPECT_EQ(files.size(), 2u);
    }
}

}  // namespace qv
