#include "App/AppStyles.h"

#include <giomm/resource.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DesignSystem/Components/ThemeCssProvider.h"

namespace qv {
namespace {

// Each screen area keeps its rules in its own resources/css/<area>.css; all of them load once,
// at application priority, after the token rules they refer to.
void installBundledStyles() {
    constexpr const char* kFolder = "/app/quorvane/Quorvane/css/";
    std::vector<std::string> names;
    try {
        names = Gio::Resource::enumerate_children_global(kFolder);
    } catch (const Glib::Error&) {
        return;
    }
    std::sort(names.begin(), names.end());
    auto display = Gdk::Display::get_default();
    if (!display) return;
    for (const auto& name : names) {
        if (!name.ends_with(".css")) continue;
        auto provider = Gtk::CssProvider::create();
        provider->load_from_resource(kFolder + name);
        Gtk::StyleContext::add_provider_for_display(display, provider,
                                                    GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
}

}  // namespace

void installAppStyles() {
    static bool installed = false;
    ThemeCssProvider::install();
    if (installed) return;
    installed = true;
    installBundledStyles();
}

}  // namespace qv
