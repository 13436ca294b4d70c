#pragma once

#include <webkit/webkit.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <sigc++/sigc++.h>

#include "Platform/Core/GObjectPtr.h"
#include "Services/Inspection/BrowserPage.h"

namespace qv {

// The browser page behind a preview web view: WebKit calls for the browser controller, plus the
// view's safety policy (web addresses only, page dialogs never block). Main thread only.
class WebKitPage : public BrowserPage {
public:
    // Takes a reference to `view` for as long as the page lives.
    explicit WebKitPage(WebKitWebView* view);
    ~WebKitPage() override;

    WebKitPage(const WebKitPage&) = delete;
    WebKitPage& operator=(const WebKitPage&) = delete;

    WebKitWebView* view() const { return view_.get(); }

    std::optional<std::string> currentUrl() const override;
    std::optional<std::string> navigationStartUrl() const override;
    void load(const std::string& url) override;
    Task<Result<PageValue>> evaluate(std::string script, Cancellable cancellable) override;
    Task<Result<PageValue>> callFunction(std::string body, Json arguments,
                                         Cancellable cancellable) override;
    Task<Result<std::vector<std::uint8_t>>> snapshotPng(Cancellable cancellable) override;

    // How a JavaScript value reads as a page value (`value` is transfer none).
    static PageValue pageValueOf(JSCValue* value);

    // Whether a navigation to `uri` may go ahead: web pages, plus the empty page.
    static bool isAllowedNavigation(const char* uri);

    // A main-frame load begins.
    sigc::signal<void()>& signalLoadStarted() { return loadStarted_; }
    // Whether the time limit stopped the current load (WebKit reports that as a cancel).
    bool stoppedByTimeLimit() const { return timedOut_; }
    // How long a load may take before it is stopped; applies from the next load.
    void setLoadTimeLimit(std::chrono::milliseconds limit) { loadTimeLimit_ = limit; }

private:
    static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
    static gboolean onScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self);
    static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);

    static Result<PageValue> finishScript(WebKitWebView* view, GAsyncResult* result, bool call);

    gobj::Ptr<WebKitWebView> view_;
    gulong policyHandler_ = 0;
    gulong dialogHandler_ = 0;
    gulong loadHandler_ = 0;
    sigc::connection loadWatchdog_;
    bool timedOut_ = false;
    // The address a main-frame load started with; redirects keep it.
    std::optional<std::string> navigationStart_;
    std::chrono::milliseconds loadTimeLimit_{std::chrono::seconds(60)};
    sigc::signal<void()> loadStarted_;
};

}  // namespace qv
