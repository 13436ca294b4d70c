/*
 * Connects cards to the thumbnail service through one seat per card, which passes on the card's
 * overlay and change notices. Showing a key creates the seat if needed, leaving view keeps it, and
 * hiding drops it. Pictures are looked up by key, not by seat.
 */
#include "Views/Sites/SiteThumbnails.h"

namespace qv {

SiteThumbnails::SiteThumbnails(Options options)
    : snapshotter_({.loadTimeout = options.loadTimeout,
                    .settle = options.settle,
                    .terminateWait = options.terminateWait,
                    .terminateGrace = options.terminateGrace}),
      service_(snapshotter_, options.maxLoads, options.maxBytes) {}

SiteThumbnails::~SiteThumbnails() = default;

SiteThumbnails& SiteThumbnails::shared() {
    // Never destroyed: the pictures are the process's, and GTK may be gone at exit.
    static auto* service = new SiteThumbnails(Options{});
    return *service;
}

ThumbnailService::Client& SiteThumbnails::seatOf(Client& client) {
    // A first lookup inserts a null pointer, which the next line fills; later calls reuse that
    // seat.
    auto& seat = seats_[&client];
    if (!seat) seat = std::make_unique<Seat>(client);
    return *seat;
}

void SiteThumbnails::show(Client& client, const Key& key) { service_.show(seatOf(client), key); }

void SiteThumbnails::leaveView(Client& client) {
    auto seat = seats_.find(&client);
    if (seat != seats_.end()) service_.leaveView(*seat->second);
}

void SiteThumbnails::hide(Client& client) {
    auto seat = seats_.find(&client);
    if (seat == seats_.end()) return;
    // Must come before the erase, which destroys the seat the service was given.
    service_.hide(*seat->second);
    // The card may be going away: its seat goes with it.
    seats_.erase(&client);
}

Glib::RefPtr<Gdk::Texture> SiteThumbnails::picture(const Key& key) const {
    // With no picture for the key the cast gives null, which becomes an empty reference.
    auto picture = std::dynamic_pointer_cast<const SnapshotTexture>(service_.picture(key));
    return picture ? picture->texture() : Glib::RefPtr<Gdk::Texture>();
}

void SiteThumbnails::keep(const Key& key, Glib::RefPtr<Gdk::Texture> picture) {
    service_.keep(key, picture ? std::make_shared<SnapshotTexture>(picture) : nullptr);
}

}  // namespace qv
