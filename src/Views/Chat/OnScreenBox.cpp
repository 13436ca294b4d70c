/*
 * Leaves out children that lie wholly above or below the enclosing viewport when a widget is
 * drawn. Mapping ties the viewport's vertical adjustment to queue_draw, each snapshot compares
 * child bounds with the viewport's height, and unmapping drops the connections.
 */
#include "Views/Chat/OnScreenBox.h"

#include <gtk/gtk.h>
#include <gtkmm/adjustment.h>

namespace qv {

namespace {

GtkWidget* viewportOf(const Gtk::Widget& widget) {
    return gtk_widget_get_ancestor(const_cast<GtkWidget*>(widget.gobj()), GTK_TYPE_VIEWPORT);
}

}  // namespace

OnScreenDrawing::~OnScreenDrawing() { detach(); }

void OnScreenDrawing::attach(Gtk::Widget& owner) {
    // A second attach would otherwise lose track of the first connections, whose lambdas hold the
    // owner by reference.
    detach();
    GtkWidget* view = viewportOf(owner);
    if (!view) return;
    GtkAdjustment* raw = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(view));
    if (!raw) return;
    // The getter only lends the adjustment, so true takes a reference for the wrapper.
    Glib::RefPtr<Gtk::Adjustment> adjustment = Glib::wrap(raw, true);
    scrolled_ = adjustment->signal_value_changed().connect([&owner] { owner.queue_draw(); });
    resized_ = adjustment->signal_changed().connect([&owner] { owner.queue_draw(); });
}

void OnScreenDrawing::detach() {
    scrolled_.disconnect();
    resized_.disconnect();
}

void OnScreenDrawing::snapshot(Gtk::Widget& owner,
                               const Glib::RefPtr<Gtk::Snapshot>& snapshot) const {
    GtkWidget* view = viewportOf(owner);
    // With no scroll connection nothing here would ask for a redraw, so every child is drawn.
    const bool culling = view && scrolled_.connected();
    const double bottom = culling ? gtk_widget_get_height(view) : 0;
    for (Gtk::Widget* child = owner.get_first_child(); child; child = child->get_next_sibling()) {
        graphene_rect_t bounds;
        // In a 600-high view a child at y 650 is skipped, and so is an 80-high one at y -100,
        // which ends at -20. If the bounds can't be computed, the child is drawn.
        if (culling && gtk_widget_compute_bounds(child->gobj(), view, &bounds) &&
            (bounds.origin.y > bottom || bounds.origin.y + bounds.size.height < 0)) {
            continue;
        }
        gtk_widget_snapshot_child(owner.gobj(), child->gobj(), snapshot->gobj());
    }
}

OnScreenBox::OnScreenBox(Gtk::Orientation orientation, int spacing)
    : Gtk::Box(orientation, spacing) {}

void OnScreenBox::on_map() {
    Gtk::Box::on_map();
    drawing_.attach(*this);
}

void OnScreenBox::on_unmap() {
    drawing_.detach();
    Gtk::Box::on_unmap();
}

void OnScreenBox::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    drawing_.snapshot(*this, snapshot);
}

}  // namespace qv
