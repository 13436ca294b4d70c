#pragma once

#include <gdkmm/texture.h>
#include <gtkmm/overlay.h>

#include <chrono>
#include <map>
#include <memory>

#include "Controllers/Sites/SiteCardRules.h"
#include "Controllers/Sites/ThumbnailQueue.h"
#include "Controllers/Sites/ThumbnailService.h"
#include "Web/WebEngine.h"

namespace qv {

// Pictures of the sites' live pages for the site cards: the thumbnail service over web views
// placed inside the card that asked (a view must be mapped to be pictured). The pictures outlive
// the cards. Main thread only.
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
        // How long a reported end waits for the process itself to exit.
        std::chrono::milliseconds terminateGrace{300};
    };

    explicit SiteThumbnails(Options options);
    ~SiteThumbnails();
    SiteThumbnails(const SiteThumbnails&) = delete;
    SiteThumbnails& operator=(const SiteThumbnails&) = delete;

    // The application's service; its pictures last as long as the process.
    static SiteThumbnails& shared();

    void show(Client& client, const Key& key);
    void leaveView(Client& client);
    void hide(Client& client);

    SiteCardPreviewState state(const Key& key) const { return service_.state(key); }
    // Null until the key has loaded.
    Glib::RefPtr<Gdk::Texture> picture(const Key& key) const;

    // Web views alive now, those whose process is still ending included.
    std::size_t liveViews() const { return snapshotter_.livePages(); }
    std::size_t pictureBytes() const { return service_.pictureBytes(); }

    // Keeps a picture made by other means (the gallery draws its own), or a failure without a
    // picture, as if a load had ended so.
    void keep(const Key& key, Glib::RefPtr<Gdk::Texture> picture);

    void forgetFailures() { service_.forgetFailures(); }

private:
    // A card as the service sees it.
    class Seat : public ThumbnailService::Client, public SnapshotOverlayHost {
    public:
        explicit Seat(SiteThumbnails::Client& card) : card_(card) {}
        PageSnapshotter::Host& thumbnailHost() override { return *this; }
        void thumbnailChanged() override { card_.thumbnailChanged(); }
        Gtk::Overlay& overlay() override { return card_.thumbnailHost(); }

    private:
        SiteThumbnails::Client& card_;
    };

    ThumbnailService::Client& seatOf(Client& client);

    // Declared first: the service stops its renders before the views go.
    DeferredSnapshotter snapshotter_;
    ThumbnailService service_;
    std::map<Client*, std::unique_ptr<Seat>> seats_;
};

}  // namespace qv
