/*
 * Works out a side inset that grows with the width between two limits.
 */
#include "Controllers/Shared/ScreenGutter.h"

#include <algorithm>
#include <cmath>

namespace qv {

double screenGutter(double width) {
    if (!std::isfinite(width) || width < 0) return 20;
    // A width of 1000 gives 24; from 1500 on it stays at 36.
    return std::min(std::max(0.024 * width, 20.0), 36.0);
}

}  // namespace qv
