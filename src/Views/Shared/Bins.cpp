#include "Views/Shared/Bins.h"

#include <glibmm/main.h>
#include <gtk/gtk.h>

#include <algorithm>

namespace qv {

SizeWatchBin::SizeWatchBin() { set_overflow(Gtk::Overflow::HIDDEN); }

SizeWatchBin::~SizeWatchBin() { pending_.disconnect(); }

void SizeWatchBin::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum,
                                 int& natural, int& minimumBaseline, int& naturalBaseline) const {
    SingleChildBin::measure_vfunc(orientation, forSize, minimum, natural, minimumBaseline,
                                  naturalBaseline);
    if (orientation == Gtk::Orientation::HORIZONTAL) minimum = 0;
}

void SizeWatchBin::size_allocate_vfunc(int width, int height, int baseline) {
    if (child_ && child_->get_visible()) {
        int minimum = 0;
        int natural = 0;
        int ignored = -1;
        child_->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
        child_->size_allocate({0, 0, std::max(width, minimum), height}, baseline);
    }
    if (width == reportedWidth_ && height == reportedHeight_) return;
    pending_.disconnect();
    pending_ = Glib::signal_idle().connect([this] {
        const int w = get_width();
        const int h = get_height();
        if (w != reportedWidth_ || h != reportedHeight_) {
            reportedWidth_ = w;
            reportedHeight_ = h;
            sizeChanged_.emit(w, h);
        }
        return false;
    });
}

ClipBin::ClipBin() { set_overflow(Gtk::Overflow::HIDDEN); }

void ClipBin::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                            int& minimumBaseline, int& naturalBaseline) const {
    SingleChildBin::measure_vfunc(orientation, forSize, minimum, natural, minimumBaseline,
                                  naturalBaseline);
    if (orientation != Gtk::Orientation::HORIZONTAL) return;
    minimum = 0;
    // A width asked for is also the most it wants: a long child would otherwise make its
    // parents grow to the child's whole width, although all of it past the cut stays hidden.
    int width = -1;
    int height = -1;
    get_size_request(width, height);
    if (width >= 0) natural = std::min(natural, width);
}

void ClipBin::size_allocate_vfunc(int width, int height, int baseline) {
    if (!child_ || !child_->get_visible()) return;
    // The child keeps at least its own minimum width and is cut off at the end.
    int minimum = 0;
    int natural = 0;
    int ignored = -1;
    child_->measure(Gtk::Orientation::HORIZONTAL, height, minimum, natural, ignored, ignored);
    child_->size_allocate({0, 0, std::max(width, minimum), height}, baseline);
}

}  // namespace qv
