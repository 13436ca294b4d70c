/*
 * Builds a fixed stack of placeholder rows, each a square beside two bars, and records the first
 * bars' widths for shownFirstBarWidths().
 */
#include "Views/History/HistorySkeleton.h"
#include "DesignSystem/Components/Accessible.h"

#include <gtk/gtk.h>

namespace qv {

namespace {

// The box is managed, so the parent it is appended to owns it. Aligning it to the start keeps the
// requested width instead of stretching the shape.
Gtk::Box& shape(int width, int height) {
    auto* box = Gtk::make_managed<Gtk::Box>();
    box->set_size_request(width, height);
    box->set_halign(Gtk::Align::START);
    box->add_css_class("qv-skeleton-shape");
    return *box;
}

}  // namespace

HistorySkeleton::HistorySkeleton() : Gtk::Box(Gtk::Orientation::VERTICAL, 8) {
    add_css_class("qv-history-skeleton");
    set_margin(24);
    set_valign(Gtk::Align::START);
    set_hexpand(true);
    set_size_request(-1, -1);
    for (int i = 0; i < kRows; ++i) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
        // The height equals that of a commit row in HistoryRow.
        row->set_size_request(-1, 50);
        auto& square = shape(18, 18);
        square.set_valign(Gtk::Align::CENTER);
        row->append(square);
        auto* bars = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
        bars->set_valign(Gtk::Align::CENTER);
        bars->append(shape(firstBarWidth(i), 11));
        bars->append(shape(150, 8));
        row->append(*bars);
        append(*row);
        widths_.push_back(firstBarWidth(i));
    }
    a11y::setLabel(*this, "Loading commit history");
}

}  // namespace qv
