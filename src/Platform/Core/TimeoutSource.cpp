/*
 * Runs a callback once from a GLib timeout, through a heap Box shared by the timer object and the
 * GLib source. The Box points back at the object's id_, so firing can clear it, and moving the
 * object must redirect that pointer.
 */
#include "Platform/Core/TimeoutSource.h"

#include <glib.h>

#include <utility>

namespace qv {

struct TimeoutSource::Box {
    std::function<void()> fn;
    unsigned* owner = nullptr;
};

TimeoutSource::TimeoutSource(std::chrono::milliseconds delay, std::function<void()> fn)
    : box_(std::make_shared<Box>()) {
    box_->fn = std::move(fn);
    box_->owner = &id_;
    auto* held = new std::shared_ptr<Box>(box_);
    id_ = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
        [](gpointer data) -> gboolean {
            auto box = *static_cast<std::shared_ptr<Box>*>(data);
            // Cleared before the callback runs, so pending() is already false inside it and a
            // cancel() there does not remove the running source.
            if (box->owner) *box->owner = 0;
            box->owner = nullptr;
            if (box->fn) {
                // Moved to a local, so the callback may destroy or reassign its own timer while
                // running.
                auto call = std::move(box->fn);
                box->fn = nullptr;
                call();
            }
            return G_SOURCE_REMOVE;
        },
        held, [](gpointer data) { delete static_cast<std::shared_ptr<Box>*>(data); });
}

TimeoutSource::TimeoutSource(TimeoutSource&& other) noexcept
    : id_(std::exchange(other.id_, 0)), box_(std::move(other.box_)) {
    if (box_ && box_->owner) box_->owner = &id_;
}

TimeoutSource& TimeoutSource::operator=(TimeoutSource&& other) noexcept {
    if (this != &other) {
        cancel();
        id_ = std::exchange(other.id_, 0);
        box_ = std::move(other.box_);
        if (box_ && box_->owner) box_->owner = &id_;
    }
    return *this;
}

TimeoutSource::~TimeoutSource() { cancel(); }

void TimeoutSource::cancel() {
    if (id_ != 0) {
        g_source_remove(id_);
        id_ = 0;
    }
    if (box_) {
        box_->owner = nullptr;
        box_->fn = nullptr;
    }
}

}  // namespace qv
