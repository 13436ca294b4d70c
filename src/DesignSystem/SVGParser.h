#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "DesignSystem/DrawingPath.h"
#include "DesignSystem/Geometry.h"
#include "DesignSystem/SVGOp.h"

namespace qv {

// Reads SVG path data (all ten commands, absolute and relative, implicit repetition) into drawing
// operations. It never reports an error: malformed data yields whatever operations it still
// describes, and every pass over the text makes progress, so any input ends in one linear pass.
// Numbers are read independently of the process locale.
class SVGParser {
public:
    explicit SVGParser(std::string_view text) : s_(text) {}

    std::vector<SVGOp> parse();
    // The path data as a drawing path, every point passed through `map` when one is given.
    static DrawingPath drawingPath(std::string_view text,
                                   const std::function<Point(Point)>& map = {});

    void skipWS();
    double num();
    // A single "0" or "1"; anything else reads as 0 and is left in place.
    double flag();
    // True when, past any separators, the next character can start a number.
    bool moreNums() const;

    Point current() const { return cur_; }
    std::size_t position() const { return i_; }

private:
    void readGroup(char command, bool relative, bool firstGroup, std::vector<SVGOp>& ops);

    std::string_view s_;
    std::size_t i_ = 0;
    Point cur_{};
    Point start_{};
    Point lastCtrl_{};
    char lastCmd_ = ' ';
};

}  // namespace qv
