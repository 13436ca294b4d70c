#include <dirent.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Support/FakeServer.h"
#include "Support/RefusedPort.h"
#include "Support/RunUntilDone.h"
#include "Views/Sites/SiteThumbnails.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::FakeRequest;
using test::FakeResponse;
using test::FakeServer;

// Generous: a loaded machine under the sanitizers takes long to start a web process, and the
// five-card test starts two rounds of them. The thumbnails' own load timeout is as long, so that
// a slow start is not taken for a failed page.
constexpr auto kPageTimeout = std::chrono::seconds(240);

// WebKit's web processes that are children of this test program and still running.
int webProcesses() {
    int count = 0;
    const std::string self = std::to_string(::getpid());
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return -1;
    while (dirent* entry = ::readdir(proc)) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid ...
        const auto close = line.rfind(')');
        const auto open = line.find('(');
        if (open == std::string::npos || close == std::string::npos) continue;
        const std::string comm = line.substr(open + 1, close - open - 1);
        std::istringstream rest(line.substr(close + 2));
        std::string state, ppid;
        rest >> state >> ppid;
        // A zombie has already given its memory back.
        if (ppid == self && state != "Z" && comm.starts_with("WebKitWebProces")) ++count;
    }
    ::closedir(proc);
    return count;
}

// A card's preview area, in a window of its own.
struct Card : SiteThumbnails::Client {
    Card() {
        host.set_size_request(320, 180);
        window.set_child(host);
        window.present();
    }
    ~Card() override { window.destroy(); }
    Gtk::Overlay& thumbnailHost() override { return host; }
    void thumbnailChanged() override { ++changes; }

    Gtk::Window window;
    Gtk::Overlay host;
    int changes = 0;
};

class WebSiteThumbnailsTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.route("GET", "/page", [](const FakeRequest&) {
            return FakeResponse::text(200, "<body style='background:#3a7'><h1>Hi</h1></body>",
                                      "text/html");
        });
        server.route("GET", "/gone", [](const FakeRequest&) {
            return FakeResponse::text(404, "<h1>Not here</h1>", "text/html");
        });
        server.route("GET", "/slow", [](const FakeRequest&) {
            FakeResponse slow = FakeResponse::text(200, "<h1>Slow</h1>", "text/html");
            slow.delay = 3s;
            return slow;
        });
    }

    SiteThumbnails::Key key(const std::string& url) { return {Uuid::generate(), url}; }

    SiteThumbnails thumbnails{SiteThumbnails::Options{
        .loadTimeout = kPageTimeout, .settle = 50ms, .terminateWait = 3000ms}};
    FakeServer server;
};

TEST_F(WebSiteThumbnailsTest, ALoadedPageBecomesAPictureAndItsProcessEnds) {
    Card card;
    const auto page = key(server.url("/page"));
    thumbnails.show(card, page);
    EXPECT_EQ(thumbnails.state(page), SiteCardPreviewState::Loading);
    EXPECT_EQ(thumbnails.liveViews(), 1u);
    ASSERT_TRUE(test::spinUntil(
        [&] { return thumbnails.state(page) == SiteCardPreviewState::Loaded; }, kPageTimeout));
    auto picture = thumbnails.picture(page);
    ASSERT_TRUE(picture);
    EXPECT_GT(picture->get_width(), 0);
    EXPECT_GT(thumbnails.pictureBytes(), 0u);
    EXPECT_GT(card.changes, 0);
    // The page left the card, and its web process goes.
    EXPECT_EQ(card.host.get_first_child(), nullptr);
    ASSERT_TRUE(test::spinUntil([&] { return thumbnails.liveViews() == 0; }, 10s));
    EXPECT_TRUE(test::spinUntil([&] { return webProcesses() == 0; }, 10s));

    // Shown again later, by another card: the picture, without a load.
    Card again;
    thumbnails.show(again, page);
    EXPECT_EQ(thumbnails.state(page), SiteCardPreviewState::Loaded);
    EXPECT_EQ(thumbnails.liveViews(), 0u);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(WebSiteThumbnailsTest, OutOfViewAPageStillRenderingFinishesAndNoneStarts) {
    Card first, second;
    const auto one = key(server.url("/page") + "?one");
    const auto two = key(server.url("/page") + "?two");
    SiteThumbnails single{
        SiteThumbnails::Options{.maxLoads = 1, .loadTimeout = kPageTimeout, .settle = 50ms}};
    single.show(first, one);
    single.show(second, two);  // waits for the only slot
    single.leaveView(first);
    single.leaveView(second);
    ASSERT_TRUE(test::spinUntil([&] { return single.state(one) == SiteCardPreviewState::Loaded; },
                                kPageTimeout));
    test::spinFor(300ms);  // a window for a wrong start to show in
    EXPECT_EQ(single.state(two), SiteCardPreviewState::Loading);
    EXPECT_EQ(second.host.get_first_child(), nullptr);  // never started
    single.show(second, two);
    ASSERT_TRUE(test::spinUntil([&] { return single.state(two) == SiteCardPreviewState::Loaded; },
                                kPageTimeout));
}

TEST_F(WebSiteThumbnailsTest, OnlyFailedNavigationsShowAsFailed) {
    Card errorPage, refused;
    const auto gone = key(server.url("/gone"));
    const test::RefusedPort closed;
    ASSERT_NE(closed.port(), 0);
    const auto nowhere = key(closed.url());
    thumbnails.show(errorPage, gone);
    thumbnails.show(refused, nowhere);
    ASSERT_TRUE(test::spinUntil(
        [&] {
            return thumbnails.state(gone) != SiteCardPreviewState::Loading &&
                   thumbnails.state(nowhere) != SiteCardPreviewState::Loading;
        },
        kPageTimeout));
    // A page served with an error status finished loading.
    EXPECT_EQ(thumbnails.state(gone), SiteCardPreviewState::Loaded);
    EXPECT_EQ(thumbnails.state(nowhere), SiteCardPreviewState::Failed);
    // A failure stays until the card is made anew.
    thumbnails.show(refused, nowhere);
    EXPECT_EQ(thumbnails.state(nowhere), SiteCardPreviewState::Failed);
    thumbnails.forgetFailures();
    thumbnails.show(refused, nowhere);
    EXPECT_EQ(thumbnails.state(nowhere), SiteCardPreviewState::Loading);
}

TEST_F(WebSiteThumbnailsTest, NoMoreThanThreeLoadAtOnceAndACardThatGoesTakesItsPage) {
    // Processes of earlier tests' views end first, so that only this test's are counted.
    ASSERT_TRUE(test::spinUntil([] { return webProcesses() == 0; }, 15s));
    std::vector<std::unique_ptr<Card>> cards;
    std::vector<SiteThumbnails::Key> keys;
    for (int i = 0; i < 5; ++i) {
        cards.push_back(std::make_unique<Card>());
        keys.push_back(key(server.url("/page") + "?card=" + std::to_string(i)));
        thumbnails.show(*cards.back(), keys.back());
    }
    std::size_t mostViews = 0;
    int mostProcesses = 0;
    auto allSettled = [&] {
        mostViews = std::max(mostViews, thumbnails.liveViews());
        mostProcesses = std::max(mostProcesses, webProcesses());
        for (const auto& k : keys) {
            if (thumbnails.state(k) == SiteCardPreviewState::Loading) return false;
        }
        return true;
    };
    ASSERT_TRUE(test::waitFor(allSettled, "five pages loaded or failed", kPageTimeout));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(thumbnails.state(keys[i]), SiteCardPreviewState::Loaded) << "card " << i;
    }
    EXPECT_LE(mostViews, 3u);
    EXPECT_LE(mostProcesses, 3) << "web processes at once";

    // A card that goes (recycled for another site) while its page loads takes the page with it.
    Card slowCard;
    const auto slow = key(server.url("/slow"));
    thumbnails.show(slowCard, slow);
    ASSERT_TRUE(test::spinUntil([&] { return slowCard.host.get_first_child() != nullptr; }, 10s));
    thumbnails.hide(slowCard);
    EXPECT_EQ(slowCard.host.get_first_child(), nullptr);
    EXPECT_EQ(thumbnails.state(slow), SiteCardPreviewState::Loading);
    EXPECT_TRUE(test::spinUntil([&] { return thumbnails.liveViews() == 0; }, 10s));
}

}  // namespace
}  // namespace qv
