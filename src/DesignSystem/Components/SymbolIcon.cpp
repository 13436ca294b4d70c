#include "DesignSystem/Components/SymbolIcon.h"

#include <gdkmm/display.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/image.h>

#include <algorithm>

#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/Decorative.h"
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
    // The application adds its resource folder itself; tools and tests without it need this.
    std::vector<std::string> paths = theme->get_resource_path();
    if (std::find(paths.begin(), paths.end(), resourcePath) == paths.end()) {
        theme->add_resource_path(std::string(resourcePath));
    }
}

std::string SymbolIcon::iconName(std::string_view symbol) {
    ensureBundledIcons();
    std::string name = SymbolMap::iconName(symbol);
    auto theme = iconTheme();
    if (theme && !theme->has_icon(name)) {
        // One constant: g++ 12 misreads the concatenation at -O2 (-Warray-bounds).
        return std::string(SymbolMap::genericSymbolicIconName);
    }
    return name;
}

Gtk::Image* SymbolIcon::image(std::string_view symbol, int pixelSize) {
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(iconName(symbol));
    image->set_pixel_size(pixelSize);
    a11y::decorative(*image);
    return image;
}

Gtk::Image* SymbolIcon::image(std::string_view symbol, int pixelSize, const std::string& label) {
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(iconName(symbol));
    image->set_pixel_size(pixelSize);
    a11y::setLabel(*image, label);
    return image;
}

}  // namespace qv
