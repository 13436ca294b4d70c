#pragma once

#include <gdkmm/texture.h>
#include <gtkmm/overlay.h>
#include <webkit/webkit.h>

#include <chrono>
#include <map>
#include <memory>
#include <set>

#include "Controllers/Sites/SiteCardRules.h"
#include "Controllers/Sites/ThumbnailQueue.h"
#include "Platform/Core/GObjectPtr.h"

namespace qv {

class WebKitPage;

// Pictures of the sites' live pages for the site cards. A web view costs a web process of about
// 65 MB, so no card keeps one: the service renders a page in a short-lived view placed inside the
// card that asked (a view must be mapped to be pictured), keeps a snapshot, ends the web process
// and drops the view. Only cards in view are served, a few at a time; the pictures outlive the
// cards, keyed by site and address, within a byte budget. Main thread only.
class SiteThumbnails {
public:
    using Key = ThumbnailQueue::Key;

    // A card's preview area.
    class Client {
    public:
        virtual ~Client() = default;
        // Where a page renders while it loads; it must stay mapped meanwhile.
        virtual Gtk::Overlay& thumbnailHost() = 0;
        // The state or picture of the shown key changed.
        virtual void thumbnailChanged() = 0;
    };

    struct Options {
        std::size_t maxLoads = ThumbnailQueue::kMaxLoads;
        std::size_t maxBytes = ThumbnailQueue::kMaxBytes;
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

    explicit SiteThumbnails(Options options);
    ~SiteThumbnails();
    SiteThumbnails(const SiteThumbnails&) = delete;
    SiteThumbnails& operator=(const SiteThumbnails&) = delete;

    // The application's service; its pictures last as long as the process.
    static SiteThumbnails& shared();

    // The client shows `key` and is in view: its picture loads when a slot is free. Whatever the
    // client showed before is given up.
    void show(Client& client, const Key& key);
    // The client is out of view but still on the list: it waits no more, yet a page already
    // rendering in it finishes (it is still mapped), so that scrolling past costs no process.
    void leaveView(Client& client);
    // The client goes away or shows nothing: a page rendering in it stops.
    void hide(Client& client);

    SiteCardPreviewState state(const Key& key) const;
    // Null until the key has loaded.
    Glib::RefPtr<Gdk::Texture> picture(const Key& key) const;

    // Web views alive now, those whose process is still ending included.
    std::size_t liveViews() const { return loads_.size() + ending_.size(); }
    std::size_t pictureBytes() const { return queue_.pictureBytes(); }

    // Keeps a picture made by other means (the gallery draws its own), or a failure without a
    // picture, as if a load had ended so.
    void keep(const Key& key, Glib::RefPtr<Gdk::Texture> picture);

    // Failed addresses are tried again the next time a card shows them.
    void forgetFailures();

private:
    struct Load;
    struct Ending;

    void pump();
    void start(const Key& key, Client& host);
    void finish(Key key, SiteCardPreviewState outcome, Glib::RefPtr<Gdk::Texture> picture);
    void cancel(Key key);
    void endView(std::unique_ptr<Load> load);
    void notify(const Key& key);
    void scheduleSnapshot(Load& load);

    static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data);
    static gboolean onLoadFailed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri,
                                 GError* error, gpointer data);
    static void onSnapshot(GObject* source, GAsyncResult* result, gpointer data);
    static void onTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                             gpointer data);

    Options options_;
    ThumbnailQueue queue_;
    struct Shown {
        Key key;
        bool inView = true;
    };
    bool wantedInView(const Key& key) const;
    std::map<Client*, Shown> shown_;
    std::map<Key, std::unique_ptr<Load>> loads_;
    std::map<WebKitWebView*, std::unique_ptr<Ending>> ending_;
    std::map<Key, Glib::RefPtr<Gdk::Texture>> pictures_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qv
