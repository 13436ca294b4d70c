#pragma once

#include <gtkmm/widget.h>

#include <string>

namespace qv::a11y {

// Thin wrappers over gtk_accessible_update_*: the names and states assistive tools read.
void setLabel(Gtk::Widget& widget, const std::string& label);
// For a widget built with the C API, where no gtkmm wrapper is wanted.
void setLabel(GtkWidget* widget, const std::string& label);
void setDescription(Gtk::Widget& widget, const std::string& description);
// Sets the tooltip only when it changes: setting one asks the display server where the pointer
// is, a round trip a control updated at every engine change should not pay.
void setTooltip(Gtk::Widget& widget, const std::string& text);
void setSelected(Gtk::Widget& widget, bool selected);
// Takes the selected state away altogether, so that a row that is not selected says nothing of it.
void clearSelected(Gtk::Widget& widget);
void setExpanded(Gtk::Widget& widget, bool expanded);
void setHidden(Gtk::Widget& widget, bool hidden);
// A value within a range, as a slider or a separator that resizes reports it, with its text.
void setRange(Gtk::Widget& widget, double minimum, double maximum, double now,
              const std::string& text);
// Names the icons GTK puts inside a password field (the eye that shows the text, the Caps Lock
// warning) after their tooltips, which GTK keeps current; unnamed, they read as "GtkImage".
void nameFieldIcons(Gtk::Widget& passwordEntry);

}  // namespace qv::a11y
