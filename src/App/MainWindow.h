#pragma once

#include <gtkmm/applicationwindow.h>
#include <gtkmm/box.h>

#include "Controllers/ScreenContext.h"

namespace qv {

class RootView;

class MainWindow : public Gtk::ApplicationWindow {
public:
    static constexpr int kMinWidth = 760;
    static constexpr int kMinHeight = 620;

    explicit MainWindow(ScreenContext context);
    ~MainWindow() override;

    RootView& rootView() { return *root_; }

private:
    // Hidden, it removes the title bar's band and keeps the client-side frame and its resize
    // edges; the top bar carries the window controls instead.
    Gtk::Box titlebar_;
    // Managed: it goes with the window.
    RootView* root_ = nullptr;
};

}  // namespace qv
