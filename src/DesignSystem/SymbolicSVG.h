#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "DesignSystem/DrawingPath.h"

namespace qv {

// A symbolic icon's SVG document read as the filled shapes it is made of, so that we can draw it
// ourselves instead of loading the toolkit's SVG renderer. Symbolic icons are recoloured: every
// shape is filled with the foreground colour, whatever fill the document names, which is why the
// fill colours are not kept. Only plain documents are read: an svg element holding paths,
// circles, rectangles and groups, with fills, fill rules and opacities (and the text and marker
// settings drawing programs leave on shapes, which change nothing). Anything else (strokes,
// transforms, style sheets, classes that pick another colour, text, references) makes `read`
// give nothing, and the caller leaves the icon to the toolkit.
struct SymbolicSVG {
    struct Shape {
        DrawingPath path;
        bool evenOdd = false;
        double opacity = 1;
    };

    // The viewBox (or, without one, the width and height) the shapes are drawn in.
    double minX = 0;
    double minY = 0;
    double width = 0;
    double height = 0;
    std::vector<Shape> shapes;

    static std::optional<SymbolicSVG> read(std::string_view document);
};

}  // namespace qv
