#include "DesignSystem/Components/SymbolIcon.h"

#include <gdkmm/display.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/image.h>

#include <algorithm>

#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/Decorative.h"
#include "DesignSystem/Components/SymbolDrawing.h"
#include "DesignSystem/SymbolMap.h"

namespace qv {
namespace {

Glib::RefPtr<Gtk::IconTheme> iconTheme() {
    auto display = Gdk::Display::get_default();
    return display ? Gtk::IconTheme::get_for_display(display) : nullptr;
}

}  // namespace

void SymbolIcon::ensureBundledIcons() {
    auto theme = iconTheme();
    if (!theme) return;
    // The application adds its resource folder itself (with a trailing slash); tools and tests
    // without it need this. Adding it again would make the theme throw away the index it read
    // on a worker at start and read it again on this thread.
    std::vector<std::string> paths = theme->get_resource_path();
    auto same = [](std::string_view path) {
        if (path.ends_with('/')) path.remove_suffix(1);
        return path == resourcePath;
    };
    if (std::none_of(paths.begin(), paths.end(), same)) {
        theme->add_resource_path(std::string(resourcePath));
    }
}

std::string SymbolIcon::iconName(std::string_view symbol) {
    ensureBundledIcons();
    // Decided from the map alone: asking the theme whether it has the icon would load the whole
    // theme while the window is still being built. The map names only our bundled icons and
    // icons of Adwaita, which GTK depends on and searches under any theme the user picks.
    return SymbolMap::iconName(symbol);
}

Gtk::Image* SymbolIcon::image(std::string_view symbol, int pixelSize) {
    auto* image = Gtk::make_managed<Gtk::Image>();
    symbol::show(*image, iconName(symbol));
    image->set_pixel_size(pixelSize);
    a11y::decorative(*image);
    return image;
}

Gtk::Image* SymbolIcon::image(std::string_view symbol, int pixelSize, const std::string& label) {
    auto* image = Gtk::make_managed<Gtk::Image>();
    symbol::show(*image, iconName(symbol));
    image->set_pixel_size(pixelSize);
    a11y::setLabel(*image, label);
    return image;
}

}  // namespace qv
