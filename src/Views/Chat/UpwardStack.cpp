/*
 * Lays out a column whose last child stands at the top, so adding a row above the others is a
 * plain append to the child list. UpwardLayout measures the visible children and then places them
 * from last to first, while UpwardStack manages the list and leaves drawing to a helper attached
 * only while the widget is mapped.
 */
#include "Views/Chat/UpwardStack.h"

#include <gtk/gtk.h>
#include <gtkmm/layoutmanager.h>

#include <algorithm>
#include <vector>

#include "DesignSystem/Components/Decorative.h"

namespace qv {

namespace {

// Heights for the width given, the last child at the top.
class UpwardLayout : public Gtk::LayoutManager {
public:
    explicit UpwardLayout(int spacing) : spacing_(spacing) {}

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc(const Gtk::Widget&) const override {
        return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
    }

    // The width is that of the widest child; the height is the sum of the children plus the gaps.
    // Heights of 20, 30 and 40 with a spacing of 12 give 90 + 24 = 114.
    void measure_vfunc(const Gtk::Widget& widget, Gtk::Orientation orientation, int forSize,
                       int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override {
        minimum = natural = 0;
        minimumBaseline = naturalBaseline = -1;
        const bool across = orientation == Gtk::Orientation::HORIZONTAL;
        int shown = 0;
        for (const Gtk::Widget* child = widget.get_first_child(); child;
             child = child->get_next_sibling()) {
            // allocate_vfunc skips hidden children too; the two must agree or the height asked for
            // would not match the rows placed.
            if (!child->get_visible()) continue;
            int cMin = 0, cNat = 0, b1 = 0, b2 = 0;
            child->measure(orientation, across ? -1 : forSize, cMin, cNat, b1, b2);
            if (across) {
                minimum = std::max(minimum, cMin);
                natural = std::max(natural, cNat);
            } else {
                minimum += cMin;
                natural += cNat;
                ++shown;
            }
        }
        // shown stays 0 when measuring across, so no gaps are added to the width, and an empty
        // column does not get a negative one.
        const int gaps = std::max(0, shown - 1) * spacing_;
        minimum += gaps;
        natural += gaps;
    }

    void allocate_vfunc(const Gtk::Widget& widget, int width, int height, int) override {
        struct Placed {
            Gtk::Widget* child;
            int minimum;
            int natural;
        };
        std::vector<Placed> placed;
        int natural = 0;
        // Children of 20, 30 and 40, appended in that order with a spacing of 12, land at y = 94,
        // 52 and 0.
        for (const Gtk::Widget* c = widget.get_last_child(); c; c = c->get_prev_sibling()) {
            if (!c->get_visible()) continue;
            auto* child = const_cast<Gtk::Widget*>(c);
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

private:
    int spacing_;
};

}  // namespace

UpwardStack::UpwardStack(int spacing) {
    a11y::layoutOnly(*this);
    // The new layout manager's first reference is taken over here, not added to.
    set_layout_manager(Glib::make_refptr_for_instance(new UpwardLayout(spacing)));
    signal_map().connect([this] { drawing_.attach(*this); });
    signal_unmap().connect([this] { drawing_.detach(); });
}

// GTK expects a widget to have no children left when it is finalized.
UpwardStack::~UpwardStack() { clear(); }

void UpwardStack::append(Gtk::Widget& child) {
    // With no sibling to insert before, the child goes to the end of the list, which the layout
    // puts at the top.
    gtk_widget_insert_before(child.gobj(), gobj(), nullptr);
}

void UpwardStack::remove(Gtk::Widget& child) {
    // A widget that sits in another parent is left there.
    if (child.get_parent() == this) child.unparent();
}

void UpwardStack::clear() {
    while (Gtk::Widget* child = get_first_child()) child->unparent();
}

void UpwardStack::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    drawing_.snapshot(*this, snapshot);
}

}  // namespace qv
