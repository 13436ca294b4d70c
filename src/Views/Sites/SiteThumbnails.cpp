#include "Views/Sites/SiteThumbnails.h"

#include <glibmm/main.h>

#include <utility>

#include "Platform/Ui/WebKitPage.h"

namespace qv {

struct SiteThumbnails::Load {
    SiteThumbnails* owner = nullptr;
    Key key;
    Client* host = nullptr;
    gobj::Ptr<WebKitWebView> view;
    std::unique_ptr<WebKitPage> page;
    SiteCardRules::PreviewLoad tracker;
    gulong changedHandler = 0;
    gulong failedHandler = 0;
    sigc::connection timeout;
    sigc::connection settle;
    gobj::Ptr<GCancellable> snapshotCancel;
    int snapshotAttempts = 0;
};

struct SiteThumbnails::Ending {
    gobj::Ptr<WebKitWebView> view;
    gulong handler = 0;
    bool reported = false;
    sigc::connection timer;
};

namespace {

constexpr int kSnapshotAttempts = 4;

struct SnapshotCall {
    std::weak_ptr<bool> alive;
    SiteThumbnails* owner;
    ThumbnailQueue::Key key;
    WebKitWebView* view;
};

}  // namespace

SiteThumbnails::SiteThumbnails(Options options)
    : options_(options), queue_(options.maxLoads, options.maxBytes) {}

SiteThumbnails::~SiteThumbnails() {
    *alive_ = false;
    while (!loads_.empty()) cancel(loads_.begin()->first);
    for (auto& [view, ending] : ending_) {
        ending->timer.disconnect();
        if (!ending->reported) g_signal_handler_disconnect(view, ending->handler);
    }
}

SiteThumbnails& SiteThumbnails::shared() {
    // Never destroyed: the pictures are the process's, and GTK may be gone at exit.
    static auto* service = new SiteThumbnails(Options{});
    return *service;
}

void SiteThumbnails::show(Client& client, const Key& key) {
    auto shown = shown_.find(&client);
    if (shown == shown_.end() || shown->second.key != key) {
        hide(client);
        shown = shown_.emplace(&client, Shown{key, true}).first;
    }
    shown->second.inView = true;
    queue_.want(key);
    pump();
}

void SiteThumbnails::leaveView(Client& client) {
    auto shown = shown_.find(&client);
    if (shown == shown_.end() || !shown->second.inView) return;
    shown->second.inView = false;
    const Key key = shown->second.key;
    if (!loads_.contains(key) && !wantedInView(key)) (void)queue_.unwant(key);
}

void SiteThumbnails::hide(Client& client) {
    auto shown = shown_.find(&client);
    if (shown == shown_.end()) return;
    const Key key = shown->second.key;
    shown_.erase(shown);
    auto load = loads_.find(key);
    // A page renders inside its card: it cannot outlive the card.
    if (load != loads_.end() && load->second->host == &client) {
        cancel(key);
        if (wantedInView(key)) queue_.want(key);
    } else if (!wantedInView(key) && !loads_.contains(key)) {
        (void)queue_.unwant(key);
    }
    pump();
}

bool SiteThumbnails::wantedInView(const Key& key) const {
    for (const auto& [client, shown] : shown_) {
        if (shown.key == key && shown.inView) return true;
    }
    return false;
}

SiteCardPreviewState SiteThumbnails::state(const Key& key) const {
    switch (queue_.state(key)) {
        case ThumbnailQueue::State::Loaded:
            return SiteCardPreviewState::Loaded;
        case ThumbnailQueue::State::Failed:
            return SiteCardPreviewState::Failed;
        case ThumbnailQueue::State::Unknown:
        case ThumbnailQueue::State::Waiting:
        case ThumbnailQueue::State::Loading:
            return SiteCardPreviewState::Loading;
    }
    return SiteCardPreviewState::Loading;
}

Glib::RefPtr<Gdk::Texture> SiteThumbnails::picture(const Key& key) const {
    auto found = pictures_.find(key);
    return found == pictures_.end() ? Glib::RefPtr<Gdk::Texture>() : found->second;
}

void SiteThumbnails::forgetFailures() { queue_.forgetFailures(); }

void SiteThumbnails::keep(const Key& key, Glib::RefPtr<Gdk::Texture> picture) {
    if (loads_.contains(key)) return;
    std::optional<std::size_t> bytes;
    if (picture) {
        bytes = static_cast<std::size_t>(picture->get_width()) * picture->get_height() * 4;
        pictures_[key] = picture;
    }
    for (const Key& dropped : queue_.settle(key, bytes)) pictures_.erase(dropped);
    notify(key);
}

void SiteThumbnails::pump() {
    const std::size_t busy = liveViews();
    if (busy >= options_.maxLoads) return;
    for (const Key& key : queue_.startable(options_.maxLoads - busy)) {
        Client* host = nullptr;
        for (const auto& [client, shown] : shown_) {
            if (shown.key == key && shown.inView) host = client;
        }
        if (host == nullptr) {
            queue_.cancelled(key);
            continue;
        }
        start(key, *host);
    }
}

void SiteThumbnails::start(const Key& key, Client& host) {
    auto load = std::make_unique<Load>();
    load->owner = this;
    load->key = key;
    load->host = &host;
    // (transfer floating) — the service holds the view, not the overlay it visits.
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
    load->changedHandler = g_signal_connect(view, "load-changed",
                                            G_CALLBACK(&SiteThumbnails::onLoadChanged), load.get());
    load->failedHandler = g_signal_connect(view, "load-failed",
                                           G_CALLBACK(&SiteThumbnails::onLoadFailed), load.get());
    gtk_overlay_add_overlay(host.thumbnailHost().gobj(), GTK_WIDGET(view));
    load->tracker.started();
    load->timeout = Glib::signal_timeout().connect(
        [this, key] {
            finish(key, SiteCardPreviewState::Failed, {});
            return false;
        },
        static_cast<unsigned>(options_.loadTimeout.count()));
    Load* raw = load.get();
    loads_[key] = std::move(load);
    raw->page->load(key.url);
    notify(key);
}

void SiteThumbnails::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* load = static_cast<Load*>(data);
    if (event != WEBKIT_LOAD_FINISHED) return;
    load->tracker.finished();
    if (load->tracker.state() != SiteCardPreviewState::Loaded || load->settle.connected()) return;
    load->owner->scheduleSnapshot(*load);
}

void SiteThumbnails::scheduleSnapshot(Load& load) {
    const Key key = load.key;
    // A page that has just finished may not have painted yet; a busy machine may need longer.
    const auto delay = options_.settle * (1 + load.snapshotAttempts);
    load.settle = Glib::signal_timeout().connect(
        [this, key] {
            auto found = loads_.find(key);
            if (found == loads_.end()) return false;
            Load& current = *found->second;
            ++current.snapshotAttempts;
            current.snapshotCancel = gobj::adopt(g_cancellable_new());
            webkit_web_view_get_snapshot(current.view.get(), WEBKIT_SNAPSHOT_REGION_VISIBLE,
                                         WEBKIT_SNAPSHOT_OPTIONS_NONE, current.snapshotCancel.get(),
                                         &SiteThumbnails::onSnapshot,
                                         new SnapshotCall{alive_, this, key, current.view.get()});
            return false;
        },
        static_cast<unsigned>(delay.count()));
}

gboolean SiteThumbnails::onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error,
                                      gpointer data) {
    auto* load = static_cast<Load*>(data);
    const bool cancelled = error != nullptr && g_error_matches(error, WEBKIT_NETWORK_ERROR,
                                                               WEBKIT_NETWORK_ERROR_CANCELLED);
    load->tracker.failed(cancelled);
    if (load->tracker.state() == SiteCardPreviewState::Failed) {
        SiteThumbnails* owner = load->owner;
        const Key key = load->key;
        // Out of the signal handler first: finishing destroys the view's handlers.
        Glib::signal_idle().connect_once([owner, key, alive = std::weak_ptr<bool>(owner->alive_)] {
            if (alive.lock()) owner->finish(key, SiteCardPreviewState::Failed, {});
        });
    }
    // No error page: the card draws its own failure.
    return TRUE;
}

void SiteThumbnails::onSnapshot(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<SnapshotCall> call(static_cast<SnapshotCall*>(data));
    GError* error = nullptr;
    GdkTexture* texture = webkit_web_view_get_snapshot_finish(call->view, result, &error);
    gobj::Ptr<GdkTexture> owned = gobj::adopt(texture);  // (transfer full)
    if (error != nullptr) g_error_free(error);
    if (!call->alive.lock()) return;
    SiteThumbnails* owner = call->owner;
    auto found = owner->loads_.find(call->key);
    if (found == owner->loads_.end() || found->second->view.get() != call->view) return;
    if (!owned) {
        Load& load = *found->second;
        if (load.snapshotAttempts < kSnapshotAttempts) {
            owner->scheduleSnapshot(load);
        } else {
            owner->finish(call->key, SiteCardPreviewState::Failed, {});
        }
        return;
    }
    owner->finish(call->key, SiteCardPreviewState::Loaded,
                  Glib::wrap(GDK_TEXTURE(owned.release()), false));
}

void SiteThumbnails::finish(Key key, SiteCardPreviewState outcome,
                            Glib::RefPtr<Gdk::Texture> picture) {
    auto found = loads_.find(key);
    if (found == loads_.end()) return;
    std::unique_ptr<Load> load = std::move(found->second);
    loads_.erase(found);
    if (outcome == SiteCardPreviewState::Loaded && picture) {
        const std::size_t bytes =
            static_cast<std::size_t>(picture->get_width()) * picture->get_height() * 4;
        pictures_[key] = picture;
        for (const Key& dropped : queue_.loaded(key, bytes)) pictures_.erase(dropped);
    } else {
        queue_.failed(key);
    }
    endView(std::move(load));
    notify(key);
    pump();
}

void SiteThumbnails::cancel(Key key) {
    auto found = loads_.find(key);
    if (found == loads_.end()) return;
    std::unique_ptr<Load> load = std::move(found->second);
    loads_.erase(found);
    queue_.cancelled(key);
    endView(std::move(load));
}

void SiteThumbnails::endView(std::unique_ptr<Load> load) {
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
                                       G_CALLBACK(&SiteThumbnails::onTerminated), this);
    ending->timer = Glib::signal_timeout().connect(
        [this, view] {
            onTerminated(view, WEBKIT_WEB_PROCESS_TERMINATED_BY_API, this);
            return false;
        },
        static_cast<unsigned>(options_.terminateWait.count()));
    ending_[view] = std::move(ending);
    webkit_web_view_terminate_web_process(view);
}

void SiteThumbnails::onTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                                  gpointer data) {
    auto* self = static_cast<SiteThumbnails*>(data);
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
            self->pump();
            return false;
        },
        static_cast<unsigned>(self->options_.terminateGrace.count()));
}

void SiteThumbnails::notify(const Key& key) {
    std::vector<Client*> clients;
    for (const auto& [client, shown] : shown_) {
        if (shown.key == key) clients.push_back(client);
    }
    for (Client* client : clients) client->thumbnailChanged();
}

}  // namespace qv
