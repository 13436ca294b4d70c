#include "App/Application.h"

#include <adwaita.h>

#include "App/MainWindow.h"
#include "DesignSystem/Components/ThemeCssProvider.h"
#include "DesignSystem/Components/Typography.h"
#include "Platform/Core/BuildInfo.h"

namespace qv {

Application::Application() : Gtk::Application(kAppId, Gio::Application::Flags::DEFAULT_FLAGS) {
    Glib::set_application_name("Quorvane");
}

Glib::RefPtr<Application> Application::create() {
    return Glib::make_refptr_for_instance<Application>(new Application());
}

void Application::on_startup() {
    // The bundled faces must be known before any widget measures text.
    Typography::registerBundledFonts();
    Gtk::Application::on_startup();
    // libadwaita's stylesheet and style manager; must come before the first window.
    adw_init();
    ThemeCssProvider::install();
}

void Application::on_activate() {
    if (window_ == nullptr) {
        window_ = new MainWindow();
        add_window(*window_);
        window_->signal_hide().connect([this] {
            delete window_;
            window_ = nullptr;
        });
    }
    window_->present();
}

}  // namespace qv
