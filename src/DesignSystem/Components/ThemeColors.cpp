/*
 * Turns theme colours into the forms GTK and cairo take. The token variants resolve against
 * ThemeCssProvider's appearance at the moment of the call, so a colour kept by the caller does not
 * follow a later switch.
 */
#include "DesignSystem/Components/ThemeColors.h"

#include "DesignSystem/Components/ThemeCssProvider.h"

namespace qv {

Gdk::RGBA toRgba(Color color) {
    return Gdk::RGBA(color.redFraction(), color.greenFraction(), color.blueFraction(), color.alpha);
}

Gdk::RGBA themeRgba(ThemeToken token) {
    return toRgba(Theme::resolve(token, ThemeCssProvider::appearance()));
}

void setSourceColor(cairo_t* cr, Color color) {
    cairo_set_source_rgba(cr, color.redFraction(), color.greenFraction(), color.blueFraction(),
                          color.alpha);
}

void setSourceToken(cairo_t* cr, ThemeToken token) {
    setSourceColor(cr, Theme::resolve(token, ThemeCssProvider::appearance()));
}

}  // namespace qv
