/*
 * Serves cards with page pictures by joining three records: what each card shows, which keys are
 * rendering and in which card, and the finished pictures. `show` queues a key and `pump` starts
 * renders while slots are free; `finish` stores the result, tells the cards showing that key and
 * pumps again. The queue decides which pictures to drop, and this class erases them from
 * `pictures_` to match.
 */
#include "Controllers/Sites/ThumbnailService.h"

#include <vector>

namespace qv {

ThumbnailService::ThumbnailService(PageSnapshotter& snapshotter, std::size_t maxLoads,
                                   std::size_t maxBytes)
    : snapshotter_(snapshotter), maxLoads_(maxLoads), queue_(maxLoads, maxBytes) {
    // `pump` counts live pages, so a slot may open only when a page is really gone, later than the
    // end of its render.
    pageGone_ = snapshotter_.signalPageGone().connect([this] { pump(); });
}

ThumbnailService::~ThumbnailService() {
    *alive_ = false;
    // Disconnected before the renders are cancelled, so a page going away cannot make `pump` start
    // another.
    pageGone_.disconnect();
    while (!renders_.empty()) cancel(renders_.begin()->first);
}

void ThumbnailService::show(Client& client, const Key& key) {
    auto shown = shown_.find(&client);
    // Showing the same key again skips `hide`, which would stop a render already running in this
    // card.
    if (shown == shown_.end() || shown->second.key != key) {
        hide(client);
        shown = shown_.emplace(&client, Shown{key, true}).first;
    }
    shown->second.inView = true;
    queue_.want(key);
    pump();
}

void ThumbnailService::leaveView(Client& client) {
    auto shown = shown_.find(&client);
    if (shown == shown_.end() || !shown->second.inView) return;
    shown->second.inView = false;
    const Key key = shown->second.key;
    // A running render is left to finish, and a waiting key stays queued while another card in
    // view wants it.
    if (!renders_.contains(key) && !wantedInView(key)) (void)queue_.unwant(key);
}

void ThumbnailService::hide(Client& client) {
    auto shown = shown_.find(&client);
    if (shown == shown_.end()) return;
    const Key key = shown->second.key;
    shown_.erase(shown);
    auto render = renders_.find(key);
    // A page renders inside its card: it cannot outlive the card.
    if (render != renders_.end() && render->second.host == &client) {
        // Cancelling makes the key unknown; if another card in view shows it, it queues again at
        // the back and renders from the start in that card.
        cancel(key);
        if (wantedInView(key)) queue_.want(key);
    } else if (!wantedInView(key) && !renders_.contains(key)) {
        (void)queue_.unwant(key);
    }
    pump();
}

bool ThumbnailService::wantedInView(const Key& key) const {
    for (const auto& [client, shown] : shown_) {
        if (shown.key == key && shown.inView) return true;
    }
    return false;
}

SiteCardPreviewState ThumbnailService::state(const Key& key) const {
    switch (queue_.state(key)) {
        case ThumbnailQueue::State::Loaded:
            return SiteCardPreviewState::Loaded;
        case ThumbnailQueue::State::Failed:
            return SiteCardPreviewState::Failed;
        // Cards see no difference between a key never asked for, one waiting and one loading.
        case ThumbnailQueue::State::Unknown:
        case ThumbnailQueue::State::Waiting:
        case ThumbnailQueue::State::Loading:
            return SiteCardPreviewState::Loading;
    }
    return SiteCardPreviewState::Loading;
}

std::shared_ptr<const ThumbnailService::Picture> ThumbnailService::picture(const Key& key) const {
    auto found = pictures_.find(key);
    return found == pictures_.end() ? nullptr : found->second;
}

void ThumbnailService::forgetFailures() { queue_.forgetFailures(); }

void ThumbnailService::keep(const Key& key, std::shared_ptr<const Picture> picture) {
    // The running render will report its own outcome for this key, so the offered one is dropped.
    if (renders_.contains(key)) return;
    std::optional<std::size_t> bytes;
    if (picture) {
        bytes = picture->bytes();
        pictures_[key] = std::move(picture);
    }
    for (const Key& dropped : queue_.settle(key, bytes)) pictures_.erase(dropped);
    notify(key);
}

void ThumbnailService::pump() {
    const std::size_t busy = snapshotter_.livePages();
    if (busy >= maxLoads_) return;
    // Both limits apply: with 3 loads allowed and 2 pages live, at most one key starts, and none
    // if the queue's own slots are full.
    for (const Key& key : queue_.startable(maxLoads_ - busy)) {
        Client* host = nullptr;
        for (const auto& [client, shown] : shown_) {
            if (shown.key == key && shown.inView) host = client;
        }
        if (host == nullptr) {
            // `startable` has already given the key a slot, so with no card in view to host the
            // page the slot must be handed back.
            queue_.cancelled(key);
            continue;
        }
        start(key, *host);
    }
}

void ThumbnailService::start(const Key& key, Client& host) {
    const PageSnapshotter::RenderID id = snapshotter_.start(
        key.url, host.thumbnailHost(),
        [this, key, alive = std::weak_ptr<bool>(alive_)](std::shared_ptr<const Picture> picture) {
            if (alive.lock()) finish(key, std::move(picture));
        });
    renders_[key] = Render{id, &host};
    notify(key);
}

void ThumbnailService::finish(const Key& key, std::shared_ptr<const Picture> picture) {
    // A cancelled render has no entry left, so a late answer for it changes nothing.
    if (!renders_.erase(key)) return;
    if (picture) {
        const std::size_t bytes = picture->bytes();
        pictures_[key] = std::move(picture);
        for (const Key& dropped : queue_.loaded(key, bytes)) pictures_.erase(dropped);
    } else {
        queue_.failed(key);
    }
    notify(key);
    pump();
}

void ThumbnailService::cancel(const Key& shown) {
    // A copy: the caller's key may be the one in the map that goes below.
    const Key key = shown;
    auto found = renders_.find(key);
    if (found == renders_.end()) return;
    const PageSnapshotter::RenderID id = found->second.id;
    // The records are cleared before the page is stopped, so an answer arriving during `stop`
    // finds no render to finish.
    renders_.erase(found);
    queue_.cancelled(key);
    snapshotter_.stop(id);
}

void ThumbnailService::notify(const Key& key) {
    // The clients are collected first because `thumbnailChanged` may call back and alter `shown_`,
    // which would break a loop running over it.
    std::vector<Client*> clients;
    for (const auto& [client, shown] : shown_) {
        if (shown.key == key) clients.push_back(client);
    }
    for (Client* client : clients) {
        // An earlier client's answer may have hidden a later one.
        auto shown = shown_.find(client);
        if (shown != shown_.end() && shown->second.key == key) client->thumbnailChanged();
    }
}

}  // namespace qv
