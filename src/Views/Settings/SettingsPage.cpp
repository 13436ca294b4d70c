#include "Views/Settings/SettingsPage.h"

#include "Views/Shared/Layout.h"

namespace qv {

SettingsPage::SettingsPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder)
    : Gtk::ScrolledWindow(cobject), content_(&layout::part<Gtk::Box>(builder, "content")) {}

SettingsPage::SettingsPage()
    : content_(Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 16)) {
    add_css_class("qv-settings-page");
    set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    set_propagate_natural_height(true);
    set_min_content_height(kMinHeight);
    set_max_content_height(kMaxHeight);
    content_->set_margin_top(16);
    content_->set_margin_start(24);
    content_->set_margin_end(24);
    content_->set_margin_bottom(24);
    content_->set_valign(Gtk::Align::START);
    set_child(*content_);
}

}  // namespace qv
