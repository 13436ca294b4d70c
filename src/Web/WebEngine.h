#pragma once

#include <gdkmm/texture.h>
#include <gtkmm/box.h>
#include <gtkmm/overlay.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sigc++/signal.h>

#include "Controllers/Sites/PageSnapshotter.h"
#include "Platform/Core/Uuid.h"

namespace qv {

class BrowserController;

// The live page a preview shows: a web view, or the notice that stands in for one when the web
// engine cannot be loaded.
class PreviewPage : public Gtk::Box {
public:
    // Each setter reloads the page when the address or the token changed.
    virtual void setUrl(std::optional<std::string> url) = 0;
    virtual void setReloadToken(Uuid reloadToken) = 0;
    virtual void setZoom(double zoom) = 0;

    // A main-frame load begins.
    virtual sigc::signal<void()>& signalLoadStarted() = 0;
    // A main-frame load failed: the error's own text and the address asked for.
    virtual sigc::signal<void(const std::string&, const std::string&)>& signalLoadFailed() = 0;
};

// A snapshotter host on screen: the page lies over its overlay while it loads.
class SnapshotOverlayHost : public PageSnapshotter::Host {
public:
    virtual Gtk::Overlay& overlay() = 0;
};

// A page's picture as the web view took it.
class SnapshotTexture : public PageSnapshotter::Picture {
public:
    explicit SnapshotTexture(Glib::RefPtr<Gdk::Texture> texture);
    const Glib::RefPtr<Gdk::Texture>& texture() const { return texture_; }
    std::size_t bytes() const override;

private:
    Glib::RefPtr<Gdk::Texture> texture_;
};

struct SnapshotterOptions {
    // A page that has not finished by then counts as failed.
    std::chrono::milliseconds loadTimeout{60000};
    // Time for a finished page to paint before it is pictured.
    std::chrono::milliseconds settle{300};
    // How long an ended view's process may take to go before its slot is free anyway.
    std::chrono::milliseconds terminateWait{3000};
    // WebKit reports a process gone as soon as its connection drops; the process itself
    // exits a moment later, so the slot stays taken a little longer.
    std::chrono::milliseconds terminateGrace{300};
};

// What the web module makes. WebKit and its libraries cost a launch about a hundred shared
// libraries and tens of megabytes, so they are loaded with the first web view, not with the
// program.
class WebEngine {
public:
    virtual ~WebEngine() = default;
    // A fresh managed web view for the preview, registered with `browser` as its page.
    virtual PreviewPage* makePreviewPage(std::shared_ptr<BrowserController> browser,
                                         std::optional<std::string> url, Uuid reloadToken) = 0;
    virtual std::unique_ptr<PageSnapshotter> makeSnapshotter(SnapshotterOptions options) = 0;
};

// The module's one entry point, by name; it returns null when `abi` is not the one it was built
// with.
inline constexpr const char* kWebEngineEntry = "qv_web_engine";
inline constexpr unsigned kWebEngineAbi = 1;
using WebEngineEntry = WebEngine* (*)(unsigned abi);

namespace web_engine {

struct Loaded {
    // Null when the module could not be loaded; then `error` says why.
    WebEngine* engine = nullptr;
    std::string error;
};

// Why the file at `path` cannot be loaded as this build's web module, or nothing when it can:
// it must be a regular file (looked at without blocking), whole, and of the build ID recorded
// when the module was built with this program.
std::optional<std::string> check(const std::string& path);

// Loads the module at `path` now, once check() passes for it (each call afresh; a loaded module
// stays for the process).
Loaded loadFrom(const std::string& path);

// Where the module is looked for: QV_WEB_MODULE when set, else beside the program (the build
// folder), else in the installed library folder.
std::vector<std::string> candidatePaths();

// The engine, loaded on the first call; null when it cannot be loaded.
WebEngine* shared();
// Why the shared engine could not be loaded.
const std::string& sharedError();
// Whether the first call has happened, loaded or not.
bool attempted();

// A preview page from the shared engine, or the notice in its place.
PreviewPage* makePreviewPage(std::shared_ptr<BrowserController> browser,
                             std::optional<std::string> url, Uuid reloadToken);

// The notice shown where a web view would be when the engine cannot be loaded.
PreviewPage* makeUnavailablePage(const std::string& reason);

}  // namespace web_engine

// A snapshotter that loads the web engine with its first render; without an engine every render
// fails (soon after it starts, never from inside `start`).
class DeferredSnapshotter : public PageSnapshotter {
public:
    // `engine` stands in for the shared engine, for tests; it may give null.
    using EngineSource = std::function<WebEngine*()>;
    explicit DeferredSnapshotter(SnapshotterOptions options, EngineSource engine = {});
    ~DeferredSnapshotter() override;

    RenderID start(const std::string& url, Host& host, Done done) override;
    void stop(RenderID render) override;
    std::size_t livePages() const override;
    sigc::signal<void()>& signalPageGone() override { return pageGone_; }

private:
    SnapshotterOptions options_;
    EngineSource engineSource_;
    bool tried_ = false;
    std::unique_ptr<PageSnapshotter> inner_;
    sigc::connection innerGone_;
    RenderID next_ = 0;
    // Renders failed for want of an engine, waiting to report so.
    std::map<RenderID, sigc::connection> failing_;
    sigc::signal<void()> pageGone_;
};

}  // namespace qv
