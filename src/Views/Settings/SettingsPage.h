#pragma once

#include <gtkmm.h>

namespace qv {

// The scroll area of a settings page. It is as high as its content, but at least 300 and at most
// 620 points; taller content scrolls inside it. The window, which cannot be resized, follows.
class SettingsPage : public Gtk::ScrolledWindow {
public:
    static constexpr int kMinHeight = 300;
    static constexpr int kMaxHeight = 620;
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
