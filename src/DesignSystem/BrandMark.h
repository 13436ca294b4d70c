#pragma once

#include <string_view>

#include "DesignSystem/BrandMarkID.h"
#include "DesignSystem/DrawingPath.h"
#include "DesignSystem/Geometry.h"

namespace qv {

// A provider logo as a vector outline, scaled (non-uniformly) from its 24 x 24 design box into the
// given rectangle. Fill it with one colour using the non-zero winding rule. The path data is parsed
// on every call: the texts are short and nothing needs caching.
struct BrandMark {
    BrandMarkID id;

    DrawingPath path(Rect rect) const;
    static std::string_view pathData(BrandMarkID id);
};

}  // namespace qv
