#include "Views/Chat/UpwardStack.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

namespace qv {

UpwardStack::UpwardStack(int spacing) : spacing_(spacing) {}

UpwardStack::~UpwardStack() { clear(); }

void UpwardStack::append(Gtk::Widget& child) {
    gtk_widget_insert_before(child.gobj(), gobj(), nullptr);
}

void UpwardStack::remove(Gtk::Widget& child) {
    if (child.get_parent() == this) child.unparent();
}

void UpwardStack::clear() {
    while (Gtk::Widget* child = get_first_child()) child->unparent();
}

Gtk::SizeRequestMode UpwardStack::get_request_mode_vfunc() const {
    return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

void UpwardStack::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum,
                                int& natural, int& minimumBaseline, int& naturalBaseline) const {
    minimum = natural = 0;
    minimumBaseline = naturalBaseline = -1;
    int shown = 0;
    for (const Gtk::Widget* child = get_first_child(); child; child = child->get_next_sibling()) {
        if (!child->get_visible()) continue;
        int cMin = 0, cNat = 0, b1 = 0, b2 = 0;
        if (orientation == Gtk::Orientation::HORIZONTAL) {
            child->measure(orientation, -1, cMin, cNat, b1, b2);
            minimum = std::max(minimum, cMin);
            natural = std::max(natural, cNat);
        } else {
            child->measure(orientation, forSize, cMin, cNat, b1, b2);
            minimum += cMin;
            natural += cNat;
            ++shown;
        }
    }
    const int gaps = std::max(0, shown - 1) * spacing_;
    minimum += gaps;
    natural += gaps;
}

void UpwardStack::size_allocate_vfunc(int width, int height, int) {
    struct Placed {
        Gtk::Widget* child;
        int minimum;
        int natural;
    };
    std::vector<Placed> placed;
    int natural = 0;
    for (Gtk::Widget* child = get_last_child(); child; child = child->get_prev_sibling()) {
        if (!child->get_visible()) continue;
        int cMin = 0, cNat = 0, b1 = 0, b2 = 0;
        child->measure(Gtk::Orientation::VERTICAL, width, cMin, cNat, b1, b2);
        placed.push_back({child, cMin, cNat});
        natural += cNat;
    }
    natural += std::max(0, static_cast<int>(placed.size()) - 1) * spacing_;
    // Children get the height they would like when it fits, else the least they need.
    const bool roomy = height >= natural;
    int y = 0;
    for (const Placed& p : placed) {
        const int h = roomy ? p.natural : p.minimum;
        p.child->size_allocate(Gtk::Allocation(0, y, width, h), -1);
        y += h + spacing_;
    }
}

void UpwardStack::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    drawing_.snapshot(*this, snapshot);
}

void UpwardStack::on_map() {
    Gtk::Widget::on_map();
    drawing_.attach(*this);
}

void UpwardStack::on_unmap() {
    drawing_.detach();
    Gtk::Widget::on_unmap();
}

}  // namespace qv
