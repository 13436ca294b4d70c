#include "Views/Shared/Sheet.h"

#include "Views/Shared/CloseKeys.h"

namespace qv {

Sheet::Sheet(BaseObjectType* cobject) : Gtk::Window(cobject) {
    addCloseKeys(*this);
    // The sheet's header is its heading: a hidden title bar keeps the window manager from
    // framing it with a second one (and its minimise and maximise).
    titlebar_.set_visible(false);
    set_titlebar(titlebar_);
    add_css_class("qv-sheet-frame");
    add_css_class("qv-sheet");
}

Gtk::Box& Sheet::column() { return dynamic_cast<Gtk::Box&>(*get_child()); }

}  // namespace qv
