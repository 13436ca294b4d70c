#pragma once

#include <gtk/gtk.h>

#include <string>
#include <string_view>

namespace Gtk {
class Image;
}

namespace qv {

// Symbol names turned into themed icons: the stock icon theme where the map names one, else the
// symbolic icons bundled with the application. An unknown name shows the generic icon; it never
// fails. Naming an icon does not wait for the icon theme, and images draw plain SVG icons
// themselves (symbol::show), so the first screen loads no SVG renderer.
class SymbolIcon {
public:
    SymbolIcon() = delete;

    // Adds our icon folder to `theme` unless it has it. The theme then reads its index again, so
    // only where the toolkit itself must find one of ours by name.
    static void addBundledFolder(GtkIconTheme* theme);
    // The icon name to draw a symbol with.
    static std::string iconName(std::string_view symbol);
    // A managed image of the symbol, tinted by the CSS colour, `pixelSize` pixels square. It is
    // hidden from assistive tools: an icon sits beside text or inside a named control that
    // already says what it means.
    static Gtk::Image* image(std::string_view symbol, int pixelSize);
    // The same for a symbol that stands alone for a state (a step that failed, a finding's
    // severity): assistive tools read it as `label`.
    static Gtk::Image* image(std::string_view symbol, int pixelSize, const std::string& label);

    static constexpr std::string_view resourcePath = "/app/quorvane/Quorvane/icons";
};

}  // namespace qv
