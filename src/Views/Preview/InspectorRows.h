#pragma once

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

namespace qv {

// The factory of an inspector list (transfer full): each place on screen gets one Row, made once
// and reused, and binding shows the place's item in it through `Row::showItem(GObject*)`.
template <class Row>
GtkListItemFactory* inspectorRowFactory() {
    GtkListItemFactory* factory = gtk_signal_list_item_factory_new();
    auto setup = +[](GtkSignalListItemFactory*, GObject* object, gpointer) {
        auto* row = Gtk::make_managed<Row>();
        gtk_list_item_set_child(GTK_LIST_ITEM(object), GTK_WIDGET(row->gobj()));
    };
    auto bind = +[](GtkSignalListItemFactory*, GObject* object, gpointer) {
        GtkListItem* listItem = GTK_LIST_ITEM(object);
        GObject* item = G_OBJECT(gtk_list_item_get_item(listItem));
        auto* row = dynamic_cast<Row*>(Glib::wrap(gtk_list_item_get_child(listItem)));
        if (row != nullptr && item != nullptr) row->showItem(item);
    };
    g_signal_connect(factory, "setup", G_CALLBACK(setup), nullptr);
    g_signal_connect(factory, "bind", G_CALLBACK(bind), nullptr);
    return factory;
}

}  // namespace qv
