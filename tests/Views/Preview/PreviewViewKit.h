#pragma once

#include <gtk/gtk.h>
#include <gtkmm.h>

#include <chrono>
#include <string>
#include <vector>

#include "Support/RunUntilDone.h"
#include "Support/Ui/Frames.h"
#include "Support/Ui/Keys.h"
#include "Views/ScreenStage.h"

namespace qv::test {

// A borderless window of a fixed size that shows one widget, so layouts can be checked at the
// widths where they change.
class SizedWindow {
public:
    SizedWindow(int width, int height) {
        window_.set_decorated(false);
        window_.set_default_size(width, height);
    }
    ~SizedWindow() {
        window_.unset_child();
        window_.destroy();
        drainMainLoop();
    }

    // Shows the widget and waits until it has been given its size.
    void show(Gtk::Widget& widget) {
        window_.set_child(widget);
        window_.present();
        spinUntil([&] { return widget.get_width() > 0 && widget.get_mapped(); });
        settle();
        layoutSettles(window_);
    }

    void resize(int width, int height) {
        window_.set_default_size(width, height);
        settle();
        layoutSettles(window_);
    }

    // Runs the work an action set off, including what waits for the next frame, until every
    // shown window's layout has settled.
    static void settle() { windowsSettle(); }

    Gtk::Window& window() { return window_; }

private:
    Gtk::Window window_;
};

inline int minimumWidth(const Gtk::Widget& widget) {
    int min = 0, nat = 0, b1 = -1, b2 = -1;
    widget.measure(Gtk::Orientation::HORIZONTAL, -1, min, nat, b1, b2);
    return min;
}

// Every label text below a widget that is drawn (mapped), in tree order.
inline void collectTexts(GtkWidget* widget, std::vector<std::string>& out, bool mappedOnly) {
    if (mappedOnly && !gtk_widget_get_mapped(widget)) return;
    if (GTK_IS_LABEL(widget)) out.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
         child = gtk_widget_get_next_sibling(child)) {
        collectTexts(child, out, mappedOnly);
    }
}

inline std::vector<std::string> shownTexts(Gtk::Widget& widget) {
    std::vector<std::string> out;
    collectTexts(widget.gobj(), out, true);
    return out;
}

inline bool showsText(Gtk::Widget& widget, const std::string& text) {
    for (const std::string& shown : shownTexts(widget)) {
        if (shown == text) return true;
    }
    return false;
}

}  // namespace qv::test

#include "DesignSystem/Components/ButtonStyles.h"
#include "DesignSystem/Components/ThemeCssProvider.h"

namespace qv::test {

// The token, component and preview rules the running application loads, so sizes are real.
inline void installPreviewStyles() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    ThemeCssProvider::install();
    installComponentStyles();
    // The general rules (a sheet's frame among them) and the preview's own.
    for (const char* file : {"style.css", "preview.css"}) {
        auto provider = Gtk::CssProvider::create();
        provider->load_from_resource(std::string("/app/quorvane/Quorvane/css/") + file);
        Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), provider,
                                                    GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
}

}  // namespace qv::test

namespace qv::test {

// A click, at once: activate() would press the button and report the click only later.
inline void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

}  // namespace qv::test

#include <adwaita.h>

#include <filesystem>
#include <functional>

#include "App/AppStyles.h"
#include "Support/Ui/Gallery.h"

namespace qv::test {

// Gallery pictures of windows (sheets) and of screens that must settle first (a page that
// loads), named like renderGallery's: <gallery>/<name>-<w>x<h>-<light|dark>.png. `make` returns
// the window to picture (presented here, destroyed after) and `ready` says when to take it.
inline std::vector<std::filesystem::path> renderWindows(const std::string& name,
                                                        const std::function<Gtk::Window*()>& make,
                                                        const std::vector<GallerySize>& sizes,
                                                        const std::function<bool()>& ready = {}) {
    installAppStyles();
    std::vector<std::filesystem::path> written;
    AdwStyleManager* styles = adw_style_manager_get_default();
    const AdwColorScheme before = adw_style_manager_get_color_scheme(styles);
    for (const GallerySize& size : sizes) {
        for (bool dark : {false, true}) {
            adw_style_manager_set_color_scheme(
                styles, dark ? ADW_COLOR_SCHEME_FORCE_DARK : ADW_COLOR_SCHEME_FORCE_LIGHT);
            Gtk::Window* window = make();
            window->set_decorated(false);
            window->set_default_size(size.width, size.height);
            window->present();
            Gtk::Widget* content = window->get_child();
            spinUntil([&] { return content->get_width() > 0 && (!ready || ready()); },
                      std::chrono::seconds(60));
            SizedWindow::settle();
            const auto file = galleryFolder() /
                              (name + "-" + std::to_string(size.width) + "x" +
                               std::to_string(size.height) + (dark ? "-dark.png" : "-light.png"));
            const bool saved = renderPicture(*content, *window, file);
            if (saved) {
                written.push_back(file);
            } else {
                ADD_FAILURE() << "could not render " << file;
            }
            window->destroy();
            SizedWindow::settle();
        }
    }
    adw_style_manager_set_color_scheme(styles, before);
    return written;
}

}  // namespace qv::test

#include <gio/gio.h>

namespace qv::test {

// A loopback port on which nobody listens (and which browsers do not refuse to use).
inline int unusedLoopbackPort() {
    GSocket* socket =
        g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr);
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* any = g_inet_socket_address_new(loopback, 0);
    int port = 0;
    if (g_socket_bind(socket, any, FALSE, nullptr)) {
        GSocketAddress* bound = g_socket_get_local_address(socket, nullptr);
        port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
        g_object_unref(bound);
    }
    g_object_unref(any);
    g_object_unref(loopback);
    g_socket_close(socket, nullptr);
    g_object_unref(socket);
    return port;
}

}  // namespace qv::test
