#include "DesignSystem/Components/SymbolIcon.h"

#include <gtkmm/image.h>

#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/Decorative.h"
#include "DesignSystem/Components/SymbolDrawing.h"
#include "DesignSystem/SymbolMap.h"
#include "Platform/Core/GObjectPtr.h"

namespace qv {

void SymbolIcon::addBundledFolder(GtkIconTheme* theme) {
    gobj::StrvPtr paths(gtk_icon_theme_get_resource_path(theme));
    bool present = false;
    for (char** p = paths.get(); p != nullptr && *p != nullptr && !present; ++p) {
        std::string_view path(*p);
        if (path.ends_with('/')) path.remove_suffix(1);
        present = path == resourcePath;
    }
    if (!present) gtk_icon_theme_add_resource_path(theme, std::string(resourcePath).c_str());
}

std::string SymbolIcon::iconName(std::string_view symbol) {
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
