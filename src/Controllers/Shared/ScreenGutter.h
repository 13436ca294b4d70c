#pragma once

namespace qv {

// The left and right inset of a full-width screen's command row and content: 2.4 % of the width,
// kept between 20 and 36 points. A negative or undefined width gives 20.
double screenGutter(double width);

}  // namespace qv
