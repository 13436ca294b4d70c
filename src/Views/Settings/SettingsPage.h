#pragma once

#include <gtkmm.h>

namespace qv {

// The scroll area of a settings page: 620 points high on every tab, whatever its content, so that
// the window, which cannot be resized, keeps one height from tab to tab; taller content scrolls.
class SettingsPage : public Gtk::ScrolledWindow {
public:
    static constexpr int kHeight = 620;
    static constexpr const char* kLayout = "SettingsPage.ui";

    // Built by layout::make<SettingsPage>(); a tab's page is built from its own file, which
    // repeats this one's scroll area and names its column "content".
    SettingsPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder);

    // The page's column: sections 16 apart, inset 16 at the top and 24 elsewhere.
    Gtk::Box& content() { return content_; }

private:
    Gtk::Box& content_;
};

}  // namespace qv
