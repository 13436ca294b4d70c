/*
 * Lays out the child first, then leaves the width report to a single pending idle, which the
 * destructor cancels.
 */
#include "Views/Shared/WidthWatchBin.h"

#include <glibmm/main.h>

namespace qv {

WidthWatchBin::WidthWatchBin() = default;

WidthWatchBin::~WidthWatchBin() { pending_.disconnect(); }

void WidthWatchBin::size_allocate_vfunc(int width, int height, int baseline) {
    SingleChildBin::size_allocate_vfunc(width, height, baseline);
    if (width == reportedWidth_ || pending_.connected()) return;
    pending_ = Glib::signal_idle().connect(
        [this] {
            // Read afresh: after a report of 300, going to 320 and back before this runs emits
            // nothing.
            const int now = get_width();
            if (now != reportedWidth_) {
                reportedWidth_ = now;
                widthChanged_.emit(now);
            }
            return false;
        },
        Glib::PRIORITY_HIGH_IDLE);
}

}  // namespace qv
