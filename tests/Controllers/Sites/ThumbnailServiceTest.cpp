/*
 * Runs a ThumbnailService against a fake snapshotter, so that each test decides when a render ends
 * and when its page process is gone. Showing a card asks for a key's thumbnail; the service starts
 * a render inside that card while the count of live pages allows, and keeps the picture or failure
 * that comes back. A finished or stopped page counts as live until processesGone(), so waiting
 * keys may need both steps before they start.
 */
#include "Controllers/Sites/ThumbnailService.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace qv {
namespace {

struct FakePicture : PageSnapshotter::Picture {
    explicit FakePicture(std::size_t bytes) : size(bytes) {}
    std::size_t bytes() const override { return size; }
    std::size_t size;
};

// Renders nothing: the test ends each render by hand, and ends page processes when it says.
class FakeSnapshotter : public PageSnapshotter {
public:
    struct Render {
        std::string url;
        Host* host;
        Done done;
    };

    RenderID start(const std::string& url, Host& host, Done done) override {
        renders[++next] = Render{url, &host, std::move(done)};
        return next;
    }
    // A stopped render is dropped with its callback, which is never called from here. Its page
    // counts as ending, and an unknown id changes nothing.
    void stop(RenderID id) override {
        if (renders.erase(id)) ++ending;
    }
    std::size_t livePages() const override { return renders.size() + ending; }
    sigc::signal<void()>& signalPageGone() override { return gone; }

    std::vector<std::string> urls() const {
        std::vector<std::string> out;
        for (const auto& [id, render] : renders) out.push_back(render.url);
        return out;
    }
    // Ends the render of `url` with a picture of `bytes`, or as failed with none.
    void end(const std::string& url, std::optional<std::size_t> bytes) {
        for (auto it = renders.begin(); it != renders.end(); ++it) {
            if (it->second.url != url) continue;
            // The callback is moved out and the render erased before the call, because the service
            // may start or stop renders from within it and must see the new page count. The loop
            // returns straight after, as the iterator is no longer valid.
            Done done = std::move(it->second.done);
            renders.erase(it);
            ++ending;
            done(bytes ? std::make_shared<FakePicture>(*bytes) : nullptr);
            return;
        }
        ADD_FAILURE() << "no render of " << url;
    }
    void processesGone() {
        // Cleared before the signal, so that listeners already see the free room.
        ending = 0;
        gone.emit();
    }

    // Ids only grow, so the map's order is the order of starting and begin() is the oldest render.
    std::map<RenderID, Render> renders;
    std::size_t ending = 0;
    RenderID next = 0;
    sigc::signal<void()> gone;
};

// One object is both client and host, so a render's host pointer tells which card it lies in.
struct Card : ThumbnailService::Client, PageSnapshotter::Host {
    PageSnapshotter::Host& thumbnailHost() override { return *this; }
    void thumbnailChanged() override { ++changes; }
    int changes = 0;
};

class ThumbnailServiceTest : public ::testing::Test {
protected:
    // All keys share one site, so the address alone tells them apart.
    static ThumbnailService::Key key(const std::string& url) { return {site, url}; }
    static inline const Uuid site = Uuid::generate();

    // Declared before the service, so it is destroyed after it and can still take the service's
    // stop() calls.
    FakeSnapshotter pages;
    ThumbnailService service{pages, 2, 1000};
};

TEST_F(ThumbnailServiceTest, CardsInViewLoadAFewAtATimeInsideTheCardThatAsked) {
    Card a, b, c;
    service.show(a, key("a"));
    service.show(b, key("b"));
    service.show(c, key("c"));
    EXPECT_EQ(pages.urls(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(pages.renders.begin()->second.host, &a);
    EXPECT_EQ(service.state(key("c")), SiteCardPreviewState::Loading);

    pages.end("a", 300);
    EXPECT_EQ(service.state(key("a")), SiteCardPreviewState::Loaded);
    EXPECT_EQ(service.picture(key("a"))->bytes(), 300u);
    EXPECT_GT(a.changes, 0);
    // The finished page's process still counts until it has gone.
    EXPECT_EQ(pages.urls(), (std::vector<std::string>{"b"}));
    pages.processesGone();
    EXPECT_EQ(pages.urls(), (std::vector<std::string>{"b", "c"}));

    // A failure shows as such until failures are forgotten and the card shows again.
    pages.end("b", std::nullopt);
    EXPECT_EQ(service.state(key("b")), SiteCardPreviewState::Failed);
    EXPECT_EQ(service.picture(key("b")), nullptr);
    service.forgetFailures();
    pages.processesGone();
    service.show(b, key("b"));
    EXPECT_EQ(service.state(key("b")), SiteCardPreviewState::Loading);
    // "b" starts again under a new, higher id, hence its place after "c".
    EXPECT_EQ(pages.urls(), (std::vector<std::string>{"c", "b"}));
}

TEST_F(ThumbnailServiceTest, LeavingTheViewStopsWaitingButLetsARenderFinish) {
    Card a, b, c;
    service.show(a, key("a"));
    service.show(b, key("b"));
    service.show(c, key("c"));
    // "a" is already rendering and goes on to its end, while "c" is merely waiting and gives up
    // its turn.
    service.leaveView(a);
    service.leaveView(c);
    pages.end("a", 100);
    pages.end("b", 100);
    pages.processesGone();
    // "c" left the view before its turn: nothing starts for it.
    EXPECT_TRUE(pages.renders.empty());
    EXPECT_EQ(service.state(key("a")), SiteCardPreviewState::Loaded);
}

TEST_F(ThumbnailServiceTest, AHiddenCardTakesItsPageWithItAndAnotherCardInViewGetsTheKey) {
    Card first, second;
    service.show(first, key("shared"));
    ASSERT_EQ(pages.renders.size(), 1u);
    service.show(second, key("shared"));
    service.hide(first);
    // The render lay in the card that went: it stopped, and starts again in the one left.
    EXPECT_EQ(pages.ending, 1u);
    // One page ending and none running is below the limit of two, so the restart need not wait for
    // processesGone().
    ASSERT_EQ(pages.renders.size(), 1u);
    EXPECT_EQ(pages.renders.begin()->second.host, &second);

    service.hide(second);
    EXPECT_TRUE(pages.renders.empty());
    // A key without a picture or a failure reads as Loading, even when no render runs for it.
    EXPECT_EQ(service.state(key("shared")), SiteCardPreviewState::Loading);
}

TEST_F(ThumbnailServiceTest, PicturesStayWithinTheBudgetDroppingTheLeastRecentlyShown) {
    Card card;
    for (const char* url : {"a", "b", "c"}) {
        service.show(card, key(url));
        pages.end(url, 400);
        pages.processesGone();
    }
    // The third picture brings the total to 1200 against 1000, so "a", shown longest ago, goes and
    // 800 bytes stay.
    EXPECT_EQ(service.picture(key("a")), nullptr);
    EXPECT_NE(service.picture(key("b")), nullptr);
    EXPECT_NE(service.picture(key("c")), nullptr);
    EXPECT_EQ(service.pictureBytes(), 800u);

    // A picture made elsewhere counts as loaded; a kept failure as failed.
    service.keep(key("drawn"), std::make_shared<FakePicture>(100));
    service.keep(key("broken"), nullptr);
    EXPECT_EQ(service.state(key("drawn")), SiteCardPreviewState::Loaded);
    EXPECT_EQ(service.state(key("broken")), SiteCardPreviewState::Failed);
}

TEST_F(ThumbnailServiceTest, AServiceGoneFirstStopsItsRendersAndHearsNoLateAnswer) {
    Card card;
    ThumbnailService::Key k = key("late");
    PageSnapshotter::Done late;
    {
        ThumbnailService shortLived(pages, 2, 1000);
        shortLived.show(card, k);
        ASSERT_EQ(pages.renders.size(), 1u);
        // Copied rather than moved: the service's end erases the render, and this copy outlives
        // both to play the late answer.
        late = pages.renders.begin()->second.done;
    }
    EXPECT_TRUE(pages.renders.empty());
    // A render that answers anyway reaches nothing.
    late(std::make_shared<FakePicture>(10));
}

}  // namespace
}  // namespace qv
