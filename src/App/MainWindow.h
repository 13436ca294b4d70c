#pragma once

#include <gtkmm/applicationwindow.h>
#include <gtkmm/box.h>

#include <memory>

#include "App/ScreenContext.h"

namespace qv {

class Preferences;
class RootView;

class MainWindow : public Gtk::ApplicationWindow {
public:
    static constexpr int kMinWidth = 760;
    static constexpr int kMinHeight = 620;
    static constexpr int kFirstWidth = 1180;
    static constexpr int kFirstHeight = 780;
    // The size and maximized state it was closed with, kept with the view preferences.
    static constexpr const char* kWidthKey = "window.width";
    static constexpr const char* kHeightKey = "window.height";
    static constexpr const char* kMaximizedKey = "window.maximized";

    explicit MainWindow(ScreenContext context);
    ~MainWindow() override;

    RootView& rootView() { return *root_; }

    // Writes the size and maximized state to the preferences; also done when it closes.
    void saveGeometry();

private:
    void restoreGeometry();

    std::shared_ptr<Preferences> preferences_;
    // Hidden, it removes the title bar's band and keeps the client-side frame and its resize
    // edges; the top bar carries the window controls instead.
    Gtk::Box titlebar_;
    // Managed: it goes with the window.
    RootView* root_ = nullptr;
};

}  // namespace qv
