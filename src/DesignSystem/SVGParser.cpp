#include "DesignSystem/SVGParser.h"

#include <charconv>
#include <string>

#include "DesignSystem/SVGArc.h"

namespace qv {

namespace {

bool isSeparator(char c) { return c == ' ' || c == '\n' || c == '\t' || c == ','; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// ASCII only: bytes of other scripts are outside the grammar, whatever the locale says.
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool startsNumber(char c) { return isDigit(c) || c == '-' || c == '+' || c == '.'; }

// How many numbers one argument group of a command takes; 0 for Z and unknown letters.
int argumentCount(char command) {
    switch (command) {
        case 'M':
        case 'L':
        case 'T':
            return 2;
        case 'H':
        case 'V':
            return 1;
        case 'C':
            return 6;
        case 'S':
        case 'Q':
            return 4;
        case 'A':
            return 7;
        default:
            return 0;
    }
}

char toUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

Point reflect(Point control, Point about) { return 2.0 * about - control; }

}  // namespace

void SVGParser::skipWS() {
    while (i_ < s_.size() && isSeparator(s_[i_])) ++i_;
}

double SVGParser::num() {
    skipWS();
    if (i_ >= s_.size() || !startsNumber(s_[i_])) return 0;
    const std::size_t begin = i_;
    if (i_ < s_.size() && (s_[i_] == '-' || s_[i_] == '+')) ++i_;
    bool sawPoint = false;
    while (i_ < s_.size()) {
        const char c = s_[i_];
        if (isDigit(c)) {
            ++i_;
        } else if (c == '.' && !sawPoint) {
            sawPoint = true;
            ++i_;
        } else if (c == 'e' || c == 'E') {
            ++i_;
            if (i_ < s_.size() && (s_[i_] == '-' || s_[i_] == '+')) ++i_;
        } else {
            break;
        }
    }
    std::string_view taken = s_.substr(begin, i_ - begin);
    // from_chars does not take a leading "+", and is independent of the locale that GTK sets.
    if (!taken.empty() && taken.front() == '+') taken.remove_prefix(1);
    if (taken.empty()) return 0;
    double value = 0;
    const auto [end, ec] = std::from_chars(taken.data(), taken.data() + taken.size(), value);
    // A lone sign or point, a dangling exponent, or a value outside the double range reads as 0.
    if (ec != std::errc{} || end != taken.data() + taken.size()) return 0;
    return value;
}

double SVGParser::flag() {
    skipWS();
    if (i_ < s_.size() && (s_[i_] == '0' || s_[i_] == '1')) return s_[i_++] == '1' ? 1 : 0;
    return 0;
}

bool SVGParser::moreNums() const {
    std::size_t j = i_;
    while (j < s_.size() && isSeparator(s_[j])) ++j;
    return j < s_.size() && !isLetter(s_[j]) && startsNumber(s_[j]);
}

void SVGParser::readGroup(char command, bool relative, bool firstGroup, std::vector<SVGOp>& ops) {
    const Point base = relative ? cur_ : Point{};
    auto point = [&] {
        const double x = num();
        const double y = num();
        return Point{x, y} + base;
    };
    // The previous segment is the one just before this group: lastCmd_ is updated per group.
    const char previous = lastCmd_;

    switch (command) {
        case 'M': {
            const Point p = point();
            if (firstGroup) {
                ops.push_back(SVGOp::move(p));
                start_ = p;
            } else {
                ops.push_back(SVGOp::line(p));
            }
            cur_ = lastCtrl_ = p;
            break;
        }
        case 'L': {
            const Point p = point();
            ops.push_back(SVGOp::line(p));
            cur_ = lastCtrl_ = p;
            break;
        }
        case 'H': {
            const Point p{num() + (relative ? cur_.x : 0), cur_.y};
            ops.push_back(SVGOp::line(p));
            cur_ = lastCtrl_ = p;
            break;
        }
        case 'V': {
            const Point p{cur_.x, num() + (relative ? cur_.y : 0)};
            ops.push_back(SVGOp::line(p));
            cur_ = lastCtrl_ = p;
            break;
        }
        case 'C':
        case 'S': {
            // S's first control point mirrors the previous curve's last one.
            const Point c1 = command == 'C'                         ? point()
                             : (previous == 'C' || previous == 'S') ? reflect(lastCtrl_, cur_)
                                                                    : cur_;
            const Point c2 = point();
            const Point to = point();
            ops.push_back(SVGOp::cubic(c1, c2, to));
            cur_ = to;
            lastCtrl_ = c2;
            break;
        }
        case 'Q':
        case 'T': {
            const Point c = command == 'Q'                         ? point()
                            : (previous == 'Q' || previous == 'T') ? reflect(lastCtrl_, cur_)
                                                                   : cur_;
            const Point to = point();
            ops.push_back(SVGOp::quad(c, to));
            cur_ = to;
            lastCtrl_ = c;
            break;
        }
        case 'A': {
            const double rx = num();
            const double ry = num();
            const double rotation = num();
            const bool large = flag() != 0;
            const bool sweep = flag() != 0;
            const Point to = point();
            const Point from = cur_;
            for (const auto& seg : arcs(from, to, rx, ry, rotation, large, sweep)) {
                ops.push_back(SVGOp::cubic(seg.c1, seg.c2, seg.to));
            }
            cur_ = to;
            lastCtrl_ = from;
            break;
        }
        case 'Z': {
            ops.push_back(SVGOp::close());
            cur_ = lastCtrl_ = start_;
            break;
        }
        default:
            break;
    }
    lastCmd_ = command;
}

std::vector<SVGOp> SVGParser::parse() {
    std::vector<SVGOp> ops;
    char letter = ' ';
    while (true) {
        skipWS();
        if (i_ >= s_.size()) break;

        const char c = s_[i_];
        if (isLetter(c)) {
            ++i_;
            letter = c;
        } else {
            // No new letter: the previous command stays in force, but only a command that takes
            // numbers can use them. Anything else here (numbers before the first command, numbers
            // after Z or an unknown letter, a stray character such as a carriage return) is
            // skipped, so every pass consumes at least one character.
            if (argumentCount(toUpper(letter)) == 0 || !startsNumber(c)) {
                if (startsNumber(c)) {
                    num();
                } else {
                    ++i_;
                }
                continue;
            }
        }

        const char command = toUpper(letter);
        const bool relative = letter >= 'a' && letter <= 'z';
        readGroup(command, relative, true, ops);
        // Repetition only for commands with arguments: a group of those always consumes the
        // number that moreNums() saw, while Z would repeat forever on the same text.
        if (argumentCount(command) > 0) {
            while (moreNums()) readGroup(command, relative, false, ops);
        }
    }
    return ops;
}

DrawingPath SVGParser::drawingPath(std::string_view text, const std::function<Point(Point)>& map) {
    auto at = [&](Point p) { return map ? map(p) : p; };
    DrawingPath out;
    for (const SVGOp& op : SVGParser(text).parse()) {
        switch (op.kind) {
            case SVGOp::Kind::Move:
                out.moveTo(at(op.to));
                break;
            case SVGOp::Kind::Line:
                out.lineTo(at(op.to));
                break;
            case SVGOp::Kind::Cubic:
                out.curveTo(at(op.c1), at(op.c2), at(op.to));
                break;
            case SVGOp::Kind::Quad:
                out.quadTo(at(op.c1), at(op.to));
                break;
            case SVGOp::Kind::Close:
                out.close();
                break;
        }
    }
    return out;
}

}  // namespace qv
