#include "Web/Module/WebPageSnapshotter.h"

#include <glibmm/main.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "Controllers/Sites/SiteCardRules.h"
#include "Web/Module/WebKitPage.h"

namespace qv {

struct WebPageSnapshotter::Load {
    WebPageSnapshotter* owner = nullptr;
    RenderID id = 0;
    Done done;
    gobj::Ptr<WebKitWebView> view;
    std::unique_ptr<WebKitPage> page;
    site_card_rules::PreviewLoad tracker;
    gulong changedHandler = 0;
    gulong failedHandler = 0;
    sigc::connection timeout;
    sigc::connection settle;
    gobj::Ptr<GCancellable> snapshotCancel;
    int snapshotAttempts = 0;
};

struct WebPageSnapshotter::Ending {
    gobj::Ptr<WebKitWebView> view;
    gulong handler = 0;
    bool reported = false;
    sigc::connection timer;
};

namespace {

// The longest pause between two snapshot attempts of a page that has not painted yet.
constexpr std::chrono::milliseconds kLongestSnapshotPause{2000};

struct SnapshotCall {
    std::weak_ptr<bool> alive;
    WebPageSnapshotter* owner;
    PageSnapshotter::RenderID id;
    WebKitWebView* view;
};

}  // namespace

WebPageSnapshotter::WebPageSnapshotter(Options options) : options_(options) {}

WebPageSnapshotter::~WebPageSnapshotter() {
    *alive_ = false;
    while (!loads_.empty()) stop(loads_.begin()->first);
    for (auto& [view, ending] : ending_) {
        ending->timer.disconnect();
        if (!ending->reported) g_signal_handler_disconnect(view, ending->handler);
    }
}

PageSnapshotter::RenderID WebPageSnapshotter::start(const std::string& url, Host& host, Done done) {
    auto load = std::make_unique<Load>();
    load->owner = this;
    load->id = ++next_;
    load->done = std::move(done);
    // (transfer floating) — the snapshotter holds the view, not the overlay it visits.
    load->view = gobj::adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new())));
    WebKitWebView* view = load->view.get();
    // The page is a picture: it takes no pointer or keyboard input and plays no sound.
    gtk_widget_set_can_target(GTK_WIDGET(view), FALSE);
    gtk_widget_set_focusable(GTK_WIDGET(view), FALSE);
    webkit_web_view_set_is_muted(view, TRUE);
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_media_playback_requires_user_gesture(settings, TRUE);
    // Web addresses only, and page dialogs never wait for anyone.
    load->page = std::make_unique<WebKitPage>(view);
    load->changedHandler = g_signal_connect(
        view, "load-changed", G_CALLBACK(&WebPageSnapshotter::onLoadChanged), load.get());
    load->failedHandler = g_signal_connect(
        view, "load-failed", G_CALLBACK(&WebPageSnapshotter::onLoadFailed), load.get());
    gtk_overlay_add_overlay(dynamic_cast<OverlayHost&>(host).overlay().gobj(), GTK_WIDGET(view));
    load->tracker.started();
    const RenderID id = load->id;
    load->timeout = Glib::signal_timeout().connect(
        [this, id] {
            finish(id, nullptr);
            return false;
        },
        static_cast<unsigned>(options_.loadTimeout.count()));
    Load* raw = load.get();
    loads_[id] = std::move(load);
    raw->page->load(url);
    return id;
}

void WebPageSnapshotter::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* load = static_cast<Load*>(data);
    if (event != WEBKIT_LOAD_FINISHED) return;
    load->tracker.finished();
    if (load->tracker.state() != SiteCardPreviewState::Loaded || load->settle.connected()) return;
    load->owner->scheduleSnapshot(*load);
}

void WebPageSnapshotter::scheduleSnapshot(Load& load) {
    const RenderID id = load.id;
    // A page that has just finished may not have painted yet; a busy machine may need longer.
    // Attempts go on until the load's own timeout: a slow machine is not a broken page.
    const auto delay = std::min<std::chrono::milliseconds>(
        options_.settle * (1 + load.snapshotAttempts), kLongestSnapshotPause);
    load.settle = Glib::signal_timeout().connect(
        [this, id] {
            auto found = loads_.find(id);
            if (found == loads_.end()) return false;
            Load& current = *found->second;
            ++current.snapshotAttempts;
            current.snapshotCancel = gobj::adopt(g_cancellable_new());
            webkit_web_view_get_snapshot(current.view.get(), WEBKIT_SNAPSHOT_REGION_VISIBLE,
                                         WEBKIT_SNAPSHOT_OPTIONS_NONE, current.snapshotCancel.get(),
                                         &WebPageSnapshotter::onSnapshot,
                                         new SnapshotCall{alive_, this, id, current.view.get()});
            return false;
        },
        static_cast<unsigned>(delay.count()));
}

gboolean WebPageSnapshotter::onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error,
                                          gpointer data) {
    auto* load = static_cast<Load*>(data);
    const bool cancelled = error != nullptr && g_error_matches(error, WEBKIT_NETWORK_ERROR,
                                                               WEBKIT_NETWORK_ERROR_CANCELLED);
    load->tracker.failed(cancelled);
    if (load->tracker.state() == SiteCardPreviewState::Failed) {
        WebPageSnapshotter* owner = load->owner;
        const RenderID id = load->id;
        // Out of the signal handler first: finishing destroys the view's handlers.
        Glib::signal_idle().connect_once([owner, id, alive = std::weak_ptr<bool>(owner->alive_)] {
            if (alive.lock()) owner->finish(id, nullptr);
        });
    }
    // No error page: the card draws its own failure.
    return TRUE;
}

void WebPageSnapshotter::onSnapshot(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<SnapshotCall> call(static_cast<SnapshotCall*>(data));
    GError* error = nullptr;
    GdkTexture* texture = webkit_web_view_get_snapshot_finish(call->view, result, &error);
    gobj::Ptr<GdkTexture> owned = gobj::adopt(texture);  // (transfer full)
    if (error != nullptr) g_error_free(error);
    if (!call->alive.lock()) return;
    WebPageSnapshotter* owner = call->owner;
    auto found = owner->loads_.find(call->id);
    if (found == owner->loads_.end() || found->second->view.get() != call->view) return;
    if (!owned) {
        owner->scheduleSnapshot(*found->second);
        return;
    }
    owner->finish(call->id, std::make_shared<TexturePicture>(
                                Glib::wrap(GDK_TEXTURE(owned.release()), false)));
}

void WebPageSnapshotter::finish(RenderID id, std::shared_ptr<const Picture> picture) {
    auto found = loads_.find(id);
    if (found == loads_.end()) return;
    std::unique_ptr<Load> load = std::move(found->second);
    loads_.erase(found);
    Done done = std::move(load->done);
    // The view ends first: until its process has gone it still counts as live.
    endView(std::move(load));
    if (done) done(std::move(picture));
}

void WebPageSnapshotter::stop(RenderID id) {
    auto found = loads_.find(id);
    if (found == loads_.end()) return;
    std::unique_ptr<Load> load = std::move(found->second);
    loads_.erase(found);
    endView(std::move(load));
}

void WebPageSnapshotter::endView(std::unique_ptr<Load> load) {
    load->timeout.disconnect();
    load->settle.disconnect();
    if (load->snapshotCancel) g_cancellable_cancel(load->snapshotCancel.get());
    WebKitWebView* view = load->view.get();
    g_signal_handler_disconnect(view, load->changedHandler);
    g_signal_handler_disconnect(view, load->failedHandler);
    load->page.reset();
    if (GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(view)); GTK_IS_OVERLAY(parent)) {
        gtk_overlay_remove_overlay(GTK_OVERLAY(parent), GTK_WIDGET(view));
    }
    // The process of a dropped view would linger; ending it frees its memory at once. Its slot
    // stays taken until it has gone, so that no more processes run than the limit allows.
    auto ending = std::make_unique<Ending>();
    ending->view = std::move(load->view);
    ending->handler = g_signal_connect(view, "web-process-terminated",
                                       G_CALLBACK(&WebPageSnapshotter::onTerminated), this);
    ending->timer = Glib::signal_timeout().connect(
        [this, view] {
            onTerminated(view, WEBKIT_WEB_PROCESS_TERMINATED_BY_API, this);
            return false;
        },
        static_cast<unsigned>(options_.terminateWait.count()));
    ending_[view] = std::move(ending);
    webkit_web_view_terminate_web_process(view);
}

void WebPageSnapshotter::onTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                                      gpointer data) {
    auto* self = static_cast<WebPageSnapshotter*>(data);
    auto found = self->ending_.find(view);
    if (found == self->ending_.end()) return;
    Ending& ending = *found->second;
    if (ending.reported) return;
    ending.reported = true;
    ending.timer.disconnect();
    g_signal_handler_disconnect(view, ending.handler);
    // Not from inside the view's own signal emission, and only once the process has had time
    // to exit: until then the view still counts against the limit.
    ending.timer = Glib::signal_timeout().connect(
        [self, view] {
            self->ending_.erase(view);
            self->pageGone_.emit();
            return false;
        },
        static_cast<unsigned>(self->options_.terminateGrace.count()));
}

}  // namespace qv
