#pragma once

namespace qv {

// How many columns each grid of the dashboard has at one width.
struct CommandCenterColumns {
    int stats = 1;
    int quickActions = 1;
    int suggestions = 1;

    bool operator==(const CommandCenterColumns&) const = default;
};

// Everything the dashboard's layout depends on comes from the full width it is given, before any
// padding. A negative width, or one that is not a finite number (not measured yet), counts as 0.
namespace command_center_layout {

// The horizontal padding on each side of the page: 2.4 % of the width, kept within 20 to 36.
double pagePadding(double width);
// The same in whole points, as the page lays it out.
int pagePaddingPoints(double width);
CommandCenterColumns columns(double width);
// The counts for the page whose padded content is `contentWidth` wide, so that a grid can find
// them from its own width. Every count switches below the width where the padding first grows
// past 20, so the page is then exactly 40 wider than its content.
CommandCenterColumns columnsForContentWidth(double contentWidth);

}  // namespace command_center_layout

}  // namespace qv
