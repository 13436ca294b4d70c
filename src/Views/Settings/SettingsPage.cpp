#include "Views/Settings/SettingsPage.h"

#include "Views/Shared/Layout.h"

namespace qv {

SettingsPage::SettingsPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder)
    : Gtk::ScrolledWindow(cobject), content_(layout::part<Gtk::Box>(builder, "content")) {}

}  // namespace qv
