#pragma once

#include <gtkmm/box.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

namespace qv {

// A sheet: a window built from a layout file whose root holds the column: a header, a rule, the
// body, a rule and a footer. The file gives its title and size. Escape and Ctrl+W close it, as
// its close button does. A `WindowSlot` presents it over the window it belongs to.
class Sheet : public Gtk::Window {
public:
    // The column the parts stand in.
    Gtk::Box& column();

protected:
    explicit Sheet(BaseObjectType* cobject);

private:
    Gtk::Box titlebar_;
};

}  // namespace qv
