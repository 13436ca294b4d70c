#pragma once

#include <cairo.h>
#include <gdkmm/rgba.h>

#include "DesignSystem/Theme.h"

namespace qv {

// Token colours for drawing code, resolved in the appearance the application currently shows.
Gdk::RGBA themeRgba(ThemeToken token);
Gdk::RGBA toRgba(Color color);
void setSourceColor(cairo_t* cr, Color color);
void setSourceToken(cairo_t* cr, ThemeToken token);

}  // namespace qv
