#pragma once

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

#include <functional>
#include <string>
#include <string_view>

namespace qv::link_opener {

// What a place shows when the browser could not be asked to open an address.
inline constexpr std::string_view kOpenFailed = "Couldn't open the link in a browser.";

// True for an http or https address that parses: the only kind handed to the desktop, so that a
// caller's text never picks an arbitrary handler.
bool isWebAddress(const std::string& url);

// Opens a web address in the desktop's browser with the window `from` is in as the parent, and
// returns at once. When it does not open (not a web address, or no browser took it) `failed`
// runs later on the main loop with kOpenFailed, unless `from` is gone by then.
void open(Gtk::Widget& from, const std::string& url,
          std::function<void(const std::string& message)> failed = {});

// How the desktop is asked. `done` runs once, on the main loop, with null on success or the
// error (transfer none). Main thread only.
using Launcher = std::function<void(GtkWindow* parent, const std::string& url,
                                    std::function<void(const GError* error)> done)>;

// GTK's launcher: the window's display launch context and, in a sandbox, the portal.
void showWithGtk(GtkWindow* parent, const std::string& url,
                 std::function<void(const GError* error)> done);

// Puts `launcher` in place of GTK's for the whole process and returns the one it replaces;
// tests use it so that none of them starts a browser.
Launcher setLauncher(Launcher launcher);

}  // namespace qv::link_opener
