/*
 * Gives the program one shared web engine, loaded on first demand, and something usable in its
 * place when loading fails. The first call to shared() looks for the engine's entry point in the
 * running program, then in the module files, and keeps the outcome, success or failure, in a
 * single static state. Preview pages come from that engine, or become a notice showing the stored
 * error. DeferredSnapshotter puts off asking for an engine until its first render, then forwards
 * to the engine's snapshotter or answers each render with a null picture.
 */
#include "Web/WebEngine.h"

#include <gmodule.h>

#include <glibmm/main.h>

#include <utility>
#include <vector>

#include "DesignSystem/Components/StateViews.h"
#include "Platform/Core/LoadableModule.h"

namespace qv {

SnapshotTexture::SnapshotTexture(Glib::RefPtr<Gdk::Texture> texture)
    : texture_(std::move(texture)) {}

std::size_t SnapshotTexture::bytes() const {
    if (!texture_) return 0;
    // The cast comes first so the whole product is computed as size_t, not int; a 1000 by 500
    // texture gives 1000 * 500 * 4 = 2,000,000.
    return static_cast<std::size_t>(texture_->get_width()) * texture_->get_height() * 4;
}

namespace {

// The notice in place of a web view: it loads nothing, so it never reports a load.
class UnavailablePage : public PreviewPage {
public:
    explicit UnavailablePage(const std::string& reason) {
        add_css_class("qv-web-unavailable");
        auto* notice = Gtk::make_managed<EmptyStateView>(
            "exclamationmark.triangle", "The web view is not available",
            "Quorvane could not load its web engine, so pages cannot be shown here; everything "
            "else works. If Quorvane was upgraded while it ran, restart Quorvane; otherwise "
            "reinstalling Quorvane (with WebKitGTK 6) should mend it.\n" +
                reason,
            std::nullopt, std::function<void()>(), false);
        notice->set_hexpand(true);
        notice->set_vexpand(true);
        append(*notice);
    }

    void setUrl(std::optional<std::string>) override {}
    void setReloadToken(Uuid) override {}
    void setZoom(double) override {}
    sigc::signal<void()>& signalLoadStarted() override { return started_; }
    sigc::signal<void(const std::string&, const std::string&)>& signalLoadFailed() override {
        return failed_;
    }

private:
    // Never emitted; they exist so the signal getters have something to return and callers can
    // connect as with a real page.
    sigc::signal<void()> started_;
    sigc::signal<void(const std::string&, const std::string&)> failed_;
};

struct SharedState {
    bool attempted = false;
    WebEngine* engine = nullptr;
    std::string error;
};

SharedState& sharedState() {
    static SharedState state;
    return state;
}

}  // namespace

namespace web_engine {

// Recorded when the module was built with this program.
extern const char* const kModuleBuildId;

namespace {

const ModuleSpec& spec() {
    static const ModuleSpec module{"web module",    "quorvane-web.so", "QV_WEB_MODULE",
                                   kWebEngineEntry, kWebEngineAbi,     kModuleBuildId};
    return module;
}

}  // namespace

std::optional<std::string> check(const std::string& path) { return modules::check(spec(), path); }

// Leaves the shared state alone, so a load through here changes neither shared() nor attempted().
Loaded loadFrom(const std::string& path) {
    modules::Loaded<WebEngine> loaded = modules::load<WebEngine>(spec(), path);
    return {loaded.object, std::move(loaded.error)};
}

std::vector<std::string> candidatePaths() { return modules::candidatePaths(spec()); }

WebEngine* shared() {
    SharedState& state = sharedState();
    if (state.attempted) return state.engine;
    // Set before the attempt, so a failure is final: later calls return null at once without
    // searching or warning again.
    state.attempted = true;
    // A program built with the adapters inside (the web tests) uses its own.
    if (GModule* self = g_module_open(nullptr, G_MODULE_BIND_LAZY)) {
        gpointer symbol = nullptr;
        if (g_module_symbol(self, kWebEngineEntry, &symbol) && symbol != nullptr) {
            state.engine = reinterpret_cast<WebEngineEntry>(symbol)(kWebEngineAbi);
        }
        // Drops only this handle; the main program stays loaded, so an engine found in it remains
        // valid. If the entry gave null, the search moves on to the module files.
        g_module_close(self);
        if (state.engine != nullptr) return state.engine;
    }
    modules::Loaded<WebEngine> loaded = modules::loadFirst<WebEngine>(spec());
    if (loaded.object != nullptr) {
        state.engine = loaded.object;
        state.error.clear();
        return state.engine;
    }
    state.error = std::move(loaded.error);
    g_warning("The web engine is not available: %s", state.error.c_str());
    return nullptr;
}

const std::string& sharedError() { return sharedState().error; }

// Asks without triggering a load, unlike shared().
bool attempted() { return sharedState().attempted; }

PreviewPage* makePreviewPage(std::shared_ptr<BrowserController> browser,
                             std::optional<std::string> url, Uuid reloadToken) {
    if (WebEngine* engine = shared()) {
        return engine->makePreviewPage(std::move(browser), std::move(url), std::move(reloadToken));
    }
    // shared() has just run, so the error it stored is current.
    return makeUnavailablePage(sharedError());
}

PreviewPage* makeUnavailablePage(const std::string& reason) {
    return Gtk::make_managed<UnavailablePage>(reason);
}

}  // namespace web_engine

DeferredSnapshotter::DeferredSnapshotter(SnapshotterOptions options, EngineSource engine)
    : options_(options), engineSource_(std::move(engine)) {
    if (!engineSource_) engineSource_ = [] { return web_engine::shared(); };
}

DeferredSnapshotter::~DeferredSnapshotter() {
    innerGone_.disconnect();
    // The idle callbacks capture this, so they must not outlive it; their done callbacks are then
    // never called.
    for (auto& [id, pending] : failing_) pending.disconnect();
}

PageSnapshotter::RenderID DeferredSnapshotter::start(const std::string& url, Host& host,
                                                     Done done) {
    // The engine is asked for once. Since inner_ never changes afterwards, ids from the inner
    // snapshotter and from next_ cannot mix.
    if (!tried_) {
        tried_ = true;
        if (WebEngine* engine = engineSource_()) {
            inner_ = engine->makeSnapshotter(options_);
            innerGone_ = inner_->signalPageGone().connect([this] { pageGone_.emit(); });
        }
    }
    if (inner_) return inner_->start(url, host, std::move(done));
    const RenderID id = ++next_;
    // Failure is reported from the main loop, so the caller holds the id before done runs. The
    // entry goes first, so a stop() for this id from within done finds nothing.
    failing_[id] = Glib::signal_idle().connect([this, id, done = std::move(done)] {
        failing_.erase(id);
        done(nullptr);
        return false;
    });
    return id;
}

void DeferredSnapshotter::stop(RenderID render) {
    if (inner_) {
        inner_->stop(render);
        return;
    }
    auto pending = failing_.find(render);
    // An unknown id, or one already answered, is ignored.
    if (pending == failing_.end()) return;
    pending->second.disconnect();
    failing_.erase(pending);
}

std::size_t DeferredSnapshotter::livePages() const { return inner_ ? inner_->livePages() : 0; }

}  // namespace qv
