#include "Views/Settings/SettingsPage.h"

#include "Views/Shared/Layout.h"

namespace qv {

SettingsPage::SettingsPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder)
    : Gtk::ScrolledWindow(cobject), content_(layout::part<Gtk::Box>(builder, "content")) {
    // Every tab's layout asks for the same height; set here once rather than in each file.
    set_propagate_natural_height(false);
    set_min_content_height(kHeight);
    set_max_content_height(kHeight);
}

}  // namespace qv
