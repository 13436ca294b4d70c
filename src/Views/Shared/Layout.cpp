/*
 * Loads layouts from the program's built-in resources, and logs and aborts when a required part is
 * missing.
 */
#include "Views/Shared/Layout.h"

#include <glib.h>

#include <cstdlib>

namespace qv::layout {

Glib::RefPtr<Gtk::Builder> load(const char* file) {
    return Gtk::Builder::create_from_resource(std::string("/app/quorvane/Quorvane/ui/") + file);
}

void failMissing(const char* id) {
    g_critical("layout part \"%s\" is missing", id);
    std::abort();
}

}  // namespace qv::layout
