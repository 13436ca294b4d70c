#include "DesignSystem/Components/LinkOpener.h"

#include "Platform/Core/GObjectPtr.h"

#include <glibmm/main.h>
#include <gtkmm/window.h>
#include <sigc++/adaptors/track_obj.h>
#include <sigc++/functors/slot.h>

#include <memory>
#include <utility>

namespace qv::link_opener {
namespace {

Launcher& current() {
    static Launcher launcher = &showWithGtk;
    return launcher;
}

struct Pending {
    std::function<void(const GError*)> done;
};

void shown(GObject* parent, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    gobj::OutError error;
    gtk_show_uri_full_finish(GTK_WINDOW(parent), result, error.out());
    pending->done(error.get());
}

}  // namespace

bool isWebAddress(const std::string& url) {
    // Lower-cased: a scheme's case carries no meaning.
    const char* scheme = g_uri_peek_scheme(url.c_str());
    if (scheme == nullptr) return false;
    const std::string_view s = scheme;
    return (s == "https" || s == "http") && g_uri_is_valid(url.c_str(), G_URI_FLAGS_NONE, nullptr);
}

void showWithGtk(GtkWindow* parent, const std::string& url,
                 std::function<void(const GError*)> done) {
    // The user's click is the newest input the toolkit knows of, which is what the current
    // time stands for.
    gtk_show_uri_full(parent, url.c_str(), GDK_CURRENT_TIME, nullptr, &shown,
                      new Pending{std::move(done)});
}

Launcher setLauncher(Launcher launcher) { return std::exchange(current(), std::move(launcher)); }

void open(Gtk::Widget& from, const std::string& url,
          std::function<void(const std::string&)> failed) {
    // The slot goes quiet when `from` is destroyed, so an answer after that reaches nobody.
    sigc::slot<void(const std::string&)> report = sigc::track_obj(
        [failed = std::move(failed)](const std::string& message) {
            if (failed) failed(message);
        },
        from);
    auto finish = [report](const GError* error) {
        if (error == nullptr) return;
        // The address stays out of the log: a page's may carry a token in its query.
        g_message("A link did not open: %s", error->message);
        report(std::string(kOpenFailed));
    };
    if (!isWebAddress(url)) {
        Glib::signal_idle().connect_once([report] { report(std::string(kOpenFailed)); });
        return;
    }
    auto* window = dynamic_cast<Gtk::Window*>(from.get_root());
    current()(window != nullptr ? window->gobj() : nullptr, url, std::move(finish));
}

}  // namespace qv::link_opener
