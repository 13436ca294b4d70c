#pragma once

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <chrono>
#include <memory>
#include <string>

#include "Services/Inspection/BrowserController.h"
#include "Services/Notifications/AppNotifications.h"
#include "Support/FakeServer.h"
#include "Support/LiveInspectionFixtures.h"
#include "Support/RunUntilDone.h"
#include "Web/Module/WebView.h"

namespace qv::test {

// A real preview web view in a window, showing pages from the loopback fake server.
class WebPreviewTest : public testing::Test {
protected:
    // Generous: a loaded machine under the sanitizers takes long to start its first web process.
    static constexpr auto kPageTimeout = std::chrono::seconds(90);
    static constexpr auto kCallTimeout = std::chrono::seconds(60);

    void SetUp() override {
        for (const char* page :
             {"console", "network", "picking", "frames", "frame", "agent", "audit"}) {
            const std::string body = liveInspectionFixture(std::string("web/") + page + ".html");
            server.route("GET", std::string("/") + page + ".html", [body](const FakeRequest&) {
                return FakeResponse::text(200, body, "text/html");
            });
        }
        const auto data = [](const FakeRequest&) {
            return FakeResponse::json(200, R"({"items":[1,2,3]})");
        };
        server.route("GET", "/data.json", data);
        server.route("POST", "/data.json", data);
        server.route("GET", "/missing",
                     [](const FakeRequest&) { return FakeResponse::text(404, ""); });
        server.route("GET", "/api/cart",
                     [](const FakeRequest&) { return FakeResponse::json(404, ""); });
    }

    void TearDown() override {
        // Let WebKit finish tearing the view down before the next test starts: the web view is
        // gone once nothing holds it, then its last queued work runs. A test that closed the
        // window itself has let the view go already.
        gpointer webView = window && view ? view->webKitView() : nullptr;
        if (webView) g_object_add_weak_pointer(G_OBJECT(webView), &webView);
        window.reset();
        spinUntil([&] { return webView == nullptr; });
        if (webView) g_object_remove_weak_pointer(G_OBJECT(webView), &webView);
        drainMainLoop();
    }

    WebView& open(std::optional<std::string> url) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(800, 600);
        view = Gtk::make_managed<WebView>(browser, std::move(url), Uuid::generate());
        window->set_child(*view);
        window->present();
        return *view;
    }

    // Waits until the page has loaded and its script reported its timing sample.
    bool waitForPage(const std::string& path) {
        return spinUntil(
            [&] {
                auto page = view->page();
                return page->currentUrl() == server.url(path) &&
                       !webkit_web_view_is_loading(view->webKitView()) &&
                       browser->inspector()->performance().loadTimeMs.has_value();
            },
            kPageTimeout);
    }

    std::string evaluate(std::string script) {
        auto result = await(browser->evaluate(std::move(script), Cancellable()));
        EXPECT_TRUE(result) << (result ? "" : userMessage(result.error()));
        return result.value_or("");
    }

    template <class T>
    T await(Task<T> task) {
        return runUntilDone(std::move(task), kCallTimeout);
    }

    const WebInspectorModel& inspector() const { return *browser->inspector(); }

    AppNotifications notifications;
    std::shared_ptr<BrowserController> browser =
        std::make_shared<BrowserController>(notifications, kCallTimeout / 2);
    FakeServer server;
    std::unique_ptr<Gtk::Window> window;
    WebView* view = nullptr;
};

}  // namespace qv::test
