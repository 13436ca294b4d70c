/*
 * Passes names, states and value ranges to assistive tools through GTK's accessible interface,
 * working on the C object under each gtkmm wrapper. Most functions are a single call that keeps
 * nothing; the naming of field icons also connects a signal, so that labels follow later tooltip
 * changes. GTK's update calls are variadic: each property is followed by a value of its expected
 * type, and -1 ends the list.
 */
#include "DesignSystem/Components/Accessible.h"

#include <gtk/gtk.h>

namespace qv::a11y {

void setLabel(GtkWidget* widget, const std::string& label) {
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   label.c_str(), -1);
}

void setLabel(Gtk::Widget& widget, const std::string& label) { setLabel(widget.gobj(), label); }

void setDescription(Gtk::Widget& widget, const std::string& description) {
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()),
                                   GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, description.c_str(), -1);
}

void setTooltip(Gtk::Widget& widget, const std::string& text) {
    // GTK gives null when there is no tooltip. It counts as empty here, so clearing a tooltip that
    // was never set returns early.
    const char* shown = gtk_widget_get_tooltip_text(widget.gobj());
    if ((shown ? shown : "") == text) return;
    gtk_widget_set_tooltip_text(widget.gobj(), text.empty() ? nullptr : text.c_str());
}

void setSelected(Gtk::Widget& widget, bool selected) {
    gtk_accessible_update_state(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_STATE_SELECTED,
                                selected ? TRUE : FALSE, -1);
}

void clearSelected(Gtk::Widget& widget) {
    gtk_accessible_reset_state(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_STATE_SELECTED);
}

void setExpanded(Gtk::Widget& widget, bool expanded) {
    gtk_accessible_update_state(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_STATE_EXPANDED,
                                expanded ? TRUE : FALSE, -1);
}

void setRange(Gtk::Widget& widget, double minimum, double maximum, double now,
              const std::string& text) {
    // The three numbers must be passed as double: a variadic call converts no int, and GTK would
    // misread it.
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_VALUE_MIN,
                                   minimum, GTK_ACCESSIBLE_PROPERTY_VALUE_MAX, maximum,
                                   GTK_ACCESSIBLE_PROPERTY_VALUE_NOW, now,
                                   GTK_ACCESSIBLE_PROPERTY_VALUE_TEXT, text.c_str(), -1);
}

void setHidden(Gtk::Widget& widget, bool hidden) {
    gtk_accessible_update_state(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_STATE_HIDDEN,
                                hidden ? TRUE : FALSE, -1);
}

namespace {

// A missing tooltip gives an empty label, since a std::string must not be built from null.
void labelFieldIconByTooltip(GtkWidget* icon) {
    const char* tip = gtk_widget_get_tooltip_text(icon);
    setLabel(icon, tip != nullptr ? tip : "");
}

}  // namespace

// Looks at direct children only. Call it once per field, as a second call would connect a second
// handler to each icon.
void nameFieldIcons(Gtk::Widget& passwordEntry) {
    for (GtkWidget* child = gtk_widget_get_first_child(passwordEntry.gobj()); child != nullptr;
         child = gtk_widget_get_next_sibling(child)) {
        if (!GTK_IS_IMAGE(child)) continue;
        labelFieldIconByTooltip(child);
        // The eye's tooltip turns from "Show Text" to "Hide Text" as it is pressed.
        g_signal_connect(child, "notify::tooltip-text",
                         G_CALLBACK(+[](GtkWidget* icon, GParamSpec*, gpointer) {
                             labelFieldIconByTooltip(icon);
                         }),
                         nullptr);
    }
}

}  // namespace qv::a11y
