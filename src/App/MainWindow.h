#pragma once

#include <gtkmm/applicationwindow.h>
#include <gtkmm/box.h>
#include <gtkmm/headerbar.h>
#include <gtkmm/label.h>

namespace qv {

class MainWindow : public Gtk::ApplicationWindow {
public:
    static constexpr int kMinWidth = 760;
    static constexpr int kMinHeight = 620;

    MainWindow();

private:
    Gtk::HeaderBar titleBar_;
    Gtk::Box emptyTitle_;
    Gtk::Box content_{Gtk::Orientation::VERTICAL};
    Gtk::Label placeholder_;
};

}  // namespace qv
