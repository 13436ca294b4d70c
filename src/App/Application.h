#pragma once

#include <gtkmm/application.h>

namespace qv {

class MainWindow;

// The single application instance: one main window, created on first activation.
class Application : public Gtk::Application {
public:
    static Glib::RefPtr<Application> create();

protected:
    Application();
    void on_startup() override;
    void on_activate() override;

private:
    MainWindow* window_ = nullptr;
};

}  // namespace qv
