#pragma once

#include <glibmm/ustring.h>
#include <pangomm/fontdescription.h>

#include <optional>
#include <string>

#include "DesignSystem/FontCache.h"
#include "DesignSystem/FontChoice.h"

namespace qv {

// The application font: the first installed family of the preference list (the bundled font
// files count as installed), else the system font, at any size and weight.
class Typography {
public:
    Typography() = delete;

    // Registers the font files that ship with the application, for this process only. Runs once;
    // call it before the first widget exists so that GTK never sees the font list change.
    static void registerBundledFonts();
    // Resolved once per process, after registering the bundled fonts.
    static const std::optional<std::string>& resolvedFamily();

    // The app font of a size (points) and weight.
    static Pango::FontDescription font(double size, FontWeight weight = FontWeight::Regular);
    // The width of a text on one line in the app font, rounded up to a whole point.
    static double width(const Glib::ustring& text, double size,
                        FontWeight weight = FontWeight::Regular);

    using Cache = FontCache<Pango::FontDescription>;
    static Cache& cache();
    // The cached app font of an installed family, or null when the family is not installed.
    static Cache::Pointer cachedFont(std::string_view family, double size, FontWeight weight);

    // Registers every ".ttf" file of a folder; returns how many were added. Failures are skipped.
    static int registerFontFolder(const std::string& folder);
};

}  // namespace qv
