/*
 * Takes pictures of the preview screen in its desktop, inspector, preset, failed and no-address
 * states, and checks how many files come out, not what they look like. The shoot helper hands
 * renderWindows two callbacks: one builds a fresh window and screen, the other says when that
 * screen is ready. Both share one local view pointer, and readiness is read from the rig's
 * inspector, which outlives each window. The expected counts are two files per size, so three
 * sizes give 6.
 */
#include <gtest/gtest.h>

#include "App/ScreenFactories.h"
#include "Controllers/Preview/PreviewRig.h"
#include "Support/FakeServer.h"
#include "Views/Preview/PreviewView.h"
#include "Views/Preview/PreviewViewKit.h"

namespace qv {
namespace {

// The boxes show how wide the page was laid out: three of 240 with two gaps of 16 need 752. A page
// 768 wide has 720 between its paddings, so the third box wraps; at 390 they stack.
constexpr const char* kPage = R"(<!doctype html><html><head><title>Acme Bakery</title>
<meta name="viewport" content="width=device-width"></head>
<body style="margin:0;font-family:sans-serif">
<header style="background:#33b8c7;color:white;padding:40px 24px"><h1 style="margin:0">Acme Bakery</h1>
<p>Fresh bread every morning</p></header>
<main style="display:flex;flex-wrap:wrap;gap:16px;padding:24px">
<div style="flex:1 1 240px;height:160px;background:#f3efe7"></div>
<div style="flex:1 1 240px;height:160px;background:#efe7f3"></div>
<div style="flex:1 1 240px;height:160px;background:#e7f3ef"></div></main>
<script>console.error('TypeError: price is undefined'); console.warn('slow font');</script>
</body></html>)";

class WebPreviewGalleryTest : public testing::Test {
protected:
    void SetUp() override {
        server.route("GET", "/", [](const test::FakeRequest&) {
            return test::FakeResponse::text(200, kPage, "text/html");
        });
    }

    // One screen per picture; the picture is taken once the page has loaded and reported.
    std::vector<std::filesystem::path> shoot(const std::string& name, test::PreviewRig& rig,
                                             const std::vector<test::GallerySize>& sizes,
                                             bool inspector = false) {
        PreviewView* view = nullptr;
        return test::renderWindows(
            name,
            [&] {
                // The rig's browser is reused from window to window. Without this reset the load
                // time of the previous page would pass for this one's, and the picture would be
                // taken too early.
                rig.browser->inspector()->reset();
                auto* window = Gtk::make_managed<Gtk::Window>();
                view = static_cast<PreviewView*>(makePreviewScreen(rig.context(), rig.hooks()));
                if (inspector) view->controller().setShowInspector(true);
                // The window's own background, so that the picture is not transparent.
                auto* frame = Gtk::make_managed<Gtk::Box>();
                frame->add_css_class("background");
                view->set_hexpand(true);
                view->set_vexpand(true);
                frame->append(*view);
                window->set_child(*frame);
                return window;
            },
            sizes,
            [&] {
                // A failed load counts as ready too; the unreachable rig never reports a load time
                // and would otherwise wait in vain.
                return view != nullptr && (view->controller().loadFailure() ||
                                           rig.browser->inspector()->performance().loadTimeMs);
            });
    }

    test::FakeServer server;
};

TEST_F(WebPreviewGalleryTest, PreviewAtItsWidthsAndPresets) {
    test::PreviewRig rig{server.url("/")};
    EXPECT_EQ(shoot("preview-desktop", rig, {{1200, 800}, {900, 700}, {520, 700}}).size(), 6u);
    EXPECT_EQ(shoot("preview-inspector", rig, {{1200, 800}, {520, 800}}, true).size(), 4u);
    for (const char* preset : {"Tablet", "Mobile"}) {
        rig.preferences->setString("preview.device", preset);
        EXPECT_EQ(shoot(std::string("preview-") + preset, rig, {{1200, 800}, {900, 700}}).size(),
                  4u);
    }
    rig.preferences->setString("preview.device", "Desktop");

    test::PreviewRig unreachable{"http://127.0.0.1:" + std::to_string(test::unusedLoopbackPort()) +
                                 "/"};
    EXPECT_EQ(shoot("preview-error", unreachable, {{900, 700}}).size(), 2u);
    test::PreviewRig noAddress{std::nullopt};
    // With no address there is no load to wait for, so this goes to renderGallery without shoot's
    // ready check.
    EXPECT_EQ(
        test::renderGallery(
            "preview-no-address",
            [&] { return makePreviewScreen(noAddress.context(), noAddress.hooks()); }, {{900, 700}})
            .size(),
        2u);
}

}  // namespace
}  // namespace qv
