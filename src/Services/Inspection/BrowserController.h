#pragma once

#include <sigc++/sigc++.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Core/Cancellable.h"
#include "Platform/Core/Task.h"
#include "Services/Inspection/BrowserError.h"
#include "Services/Inspection/BrowserPage.h"
#include "Services/Inspection/WebInspectorModel.h"
#include "Services/Notifications/AppNotifications.h"

namespace qv {

// The application's one handle on the live preview: owns the inspector store and drives the page
// that registered last. Main thread only; create it with std::make_shared, as its operations keep
// it alive while they wait.
class BrowserController : public std::enable_shared_from_this<BrowserController> {
public:
    // `notifications` must outlive the controller; requestAgentPreview is posted on it when a
    // page tool needs a preview and none is registered.
    explicit BrowserController(AppNotifications& notifications,
                               std::chrono::milliseconds pageCallTimeout = kPageCallTimeout);

    // A page that stops answering (a script in an endless loop) must not stall the agent.
    static constexpr std::chrono::milliseconds kPageCallTimeout{10000};

    const std::shared_ptr<WebInspectorModel>& inspector() const { return inspector_; }

    // The page registered last, if it is still alive. Held weakly: closing the preview drops it.
    std::shared_ptr<BrowserPage> page() const { return page_.lock(); }

    const std::optional<std::string>& currentURL() const { return currentURL_; }
    sigc::signal<void()>& signalCurrentURL() { return signalCurrentURL_; }

    // Called by a preview web view when it is made, updated or shown.
    void registerPage(const std::shared_ptr<BrowserPage>& page);

    // Whether a page is registered, after asking for a preview once and waiting up to 3 s; at
    // once false when there is no web engine to show one.
    Task<bool> ensureAvailable(Cancellable cancellable);

    // Tells why no web engine can be loaded, or nothing when one can (it may load it). Set once
    // by whoever builds the web views; unset, an engine is taken to be there.
    void setWebEngineCheck(std::function<std::optional<std::string>()> check);
    // Why no page can be shown or read: nothing while a web engine can be loaded.
    std::optional<std::string> webEngineUnavailable() const;
    // What page tools and the debug brief say when there is no web engine.
    static constexpr const char* kUnreadablePageText =
        "The page could not be read: Quorvane's web engine is not available, so no page can be "
        "loaded. If Quorvane was upgraded while it ran, restart Quorvane.";

    // Starts loading an http or https address; anything else (other schemes, texts that are no
    // URL) and a missing page are ignored. Gives whether a load was started.
    bool navigate(std::string_view text);

    Task<BrowserResult<std::string>> click(std::string selector, Cancellable cancellable);
    Task<BrowserResult<std::string>> type(std::string selector, std::string text,
                                          Cancellable cancellable);
    Task<BrowserResult<std::string>> evaluate(std::string script, Cancellable cancellable);
    Task<std::optional<std::vector<std::uint8_t>>> screenshotPNG(Cancellable cancellable);
    // Never fails: without a page it says so.
    Task<std::string> snapshotSummary(Cancellable cancellable);

    // How a script's value reads for the agent.
    static std::string textOf(const PageValue& value);

private:
    // With arguments, `script` is a function body that receives them; without, an expression.
    Task<BrowserResult<std::string>> callPage(std::string script, std::optional<Json> arguments,
                                              Cancellable cancellable);

    AppNotifications* notifications_;
    std::chrono::milliseconds pageCallTimeout_;
    std::shared_ptr<WebInspectorModel> inspector_;
    std::weak_ptr<BrowserPage> page_;
    std::function<std::optional<std::string>()> webEngineCheck_;
    std::optional<std::string> currentURL_;
    sigc::signal<void()> signalCurrentURL_;
};

}  // namespace qv
