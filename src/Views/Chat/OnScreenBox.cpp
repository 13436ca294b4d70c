#include "Views/Chat/OnScreenBox.h"

#include <gtk/gtk.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/snapshot.h>

namespace qv {

OnScreenBox::OnScreenBox(Gtk::Orientation orientation, int spacing)
    : Gtk::Box(orientation, spacing) {}

OnScreenBox::~OnScreenBox() {
    scrolled_.disconnect();
    resized_.disconnect();
}

GtkWidget* OnScreenBox::viewport() const {
    return gtk_widget_get_ancestor(const_cast<GtkWidget*>(GTK_WIDGET(gobj())), GTK_TYPE_VIEWPORT);
}

void OnScreenBox::on_map() {
    Gtk::Box::on_map();
    scrolled_.disconnect();
    resized_.disconnect();
    GtkWidget* view = viewport();
    if (!view) return;
    GtkAdjustment* raw = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(view));
    if (!raw) return;
    // What is on screen changes with the scroll position and the view's size, not with this box.
    Glib::RefPtr<Gtk::Adjustment> adjustment = Glib::wrap(raw, true);
    scrolled_ = adjustment->signal_value_changed().connect([this] { queue_draw(); });
    resized_ = adjustment->signal_changed().connect([this] { queue_draw(); });
}

void OnScreenBox::on_unmap() {
    scrolled_.disconnect();
    resized_.disconnect();
    Gtk::Box::on_unmap();
}

void OnScreenBox::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    GtkWidget* view = viewport();
    if (!view || !scrolled_.connected()) {
        Gtk::Box::snapshot_vfunc(snapshot);
        return;
    }
    const double bottom = gtk_widget_get_height(view);
    for (Gtk::Widget* child = get_first_child(); child; child = child->get_next_sibling()) {
        graphene_rect_t bounds;
        if (gtk_widget_compute_bounds(child->gobj(), view, &bounds) &&
            (bounds.origin.y > bottom || bounds.origin.y + bounds.size.height < 0)) {
            continue;
        }
        snapshot_child(*child, snapshot);
    }
}

}  // namespace qv
