#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>

#include "Controllers/Sites/PageSnapshotter.h"
#include "Controllers/Sites/SiteCardRules.h"
#include "Controllers/Sites/ThumbnailQueue.h"

namespace qv {

// Pictures of the sites' live pages for the site cards. No card keeps a page: the service has
// one rendered inside the card that asked, keeps its picture and lets the page go. Only cards in
// view are served, a few at a time (the queue decides which); the pictures outlive the cards,
// keyed by site and address, within a byte budget. Main thread only.
class ThumbnailService {
public:
    using Key = ThumbnailQueue::Key;
    using Picture = PageSnapshotter::Picture;

    // A card's preview area.
    class Client {
    public:
        virtual ~Client() = default;
        // Where a page renders while it loads; it must stay on screen meanwhile.
        virtual PageSnapshotter::Host& thumbnailHost() = 0;
        // The state or picture of the shown key changed.
        virtual void thumbnailChanged() = 0;
    };

    ThumbnailService(PageSnapshotter& snapshotter, std::size_t maxLoads = ThumbnailQueue::kMaxLoads,
                     std::size_t maxBytes = ThumbnailQueue::kMaxBytes);
    ~ThumbnailService();
    ThumbnailService(const ThumbnailService&) = delete;
    ThumbnailService& operator=(const ThumbnailService&) = delete;

    // The client shows `key` and is in view: its picture loads when a slot is free. Whatever the
    // client showed before is given up.
    void show(Client& client, const Key& key);
    // The client is out of view but still on the list: it waits no more, yet a page already
    // rendering in it finishes, so that scrolling past costs no process.
    void leaveView(Client& client);
    // The client goes away or shows nothing: a page rendering in it stops.
    void hide(Client& client);

    SiteCardPreviewState state(const Key& key) const;
    // Null until the key has loaded.
    std::shared_ptr<const Picture> picture(const Key& key) const;
    std::size_t pictureBytes() const { return queue_.pictureBytes(); }

    // Keeps a picture made by other means, or a failure when null, as if a load had ended so.
    void keep(const Key& key, std::shared_ptr<const Picture> picture);
    // Failed addresses are tried again the next time a card shows them.
    void forgetFailures();

private:
    struct Shown {
        Key key;
        bool inView = true;
    };
    struct Render {
        PageSnapshotter::RenderID id = 0;
        Client* host = nullptr;
    };

    void pump();
    void start(const Key& key, Client& host);
    void finish(const Key& key, std::shared_ptr<const Picture> picture);
    void cancel(const Key& key);
    void notify(const Key& key);
    bool wantedInView(const Key& key) const;

    PageSnapshotter& snapshotter_;
    std::size_t maxLoads_;
    ThumbnailQueue queue_;
    std::map<Client*, Shown> shown_;
    std::map<Key, Render> renders_;
    std::map<Key, std::shared_ptr<const Picture>> pictures_;
    sigc::connection pageGone_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qv
