#pragma once

#include <string>
#include <string_view>

namespace Gtk {
class Image;
}

namespace qv {

// Symbol names turned into themed icons: the stock icon theme where the map names one, else the
// symbolic icons bundled with the application. A name that is unknown, or whose icon the theme
// lacks, shows the generic icon; it never fails.
class SymbolIcon {
public:
    SymbolIcon() = delete;

    // Makes the bundled icons visible to the icon theme of the default display. Safe to repeat.
    static void ensureBundledIcons();
    // The icon name to draw a symbol with; always one the theme has.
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
