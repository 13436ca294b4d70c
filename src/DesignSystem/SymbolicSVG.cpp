/*
 * Reads an SVG document in one forward pass and turns its shapes into filled paths, giving nothing
 * as soon as it meets something outside a small subset. A cursor moves through the text: a start
 * tag's attributes are collected first, then the element either opens a container, whose fill
 * state goes on a stack for its children, or becomes path data that SVGParser turns into a drawing
 * path. A refusal is a false handed up through the methods to the main loop, so a half-read
 * picture does not get out. Attribute names and values are checked against fixed lists, and an
 * unknown one refuses the whole document instead of being skipped.
 */
#include "DesignSystem/SymbolicSVG.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <string>

#include "DesignSystem/SVGParser.h"

namespace qv {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }
bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
           c == '-' || c == '_' || c == '.';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// A plain number, read the same in every locale; "px" is the only unit taken.
std::optional<double> number(std::string_view text) {
    // Trimming comes before the unit is cut and is not repeated, so " 16px " reads as 16 while "16
    // px" leaves "16 " and is refused.
    text = trimmed(text);
    if (text.ends_with("px")) text.remove_suffix(2);
    // SVG allows a leading plus sign, but from_chars does not take one.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops quietly at the first character it cannot use, so the end has to be compared
    // as well: "50%" would otherwise read as 50.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// Out-of-range values are clamped, not refused: "1.5" gives 1. Text that is not a number still
// gives nothing.
std::optional<double> opacity(std::string_view text) {
    auto value = number(text);
    if (!value) return std::nullopt;
    return std::clamp(*value, 0.0, 1.0);
}

// The shortest text that reads back as the same double, with a point as decimal sign in every
// locale, since the result goes into path data. The buffer has room for the shortest form of any
// double.
std::string format(double value) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

using Attributes = std::map<std::string, std::string, std::less<>>;

// The fill state a shape inherits from the groups around it.
struct Inherited {
    // These are SVG's initial values, which hold until a group or shape sets its own.
    bool evenOdd = false;
    double fillOpacity = 1;
};

// Reads the attributes every drawing element may carry into `state`; false for a value it
// cannot take. The fill colour itself is ignored: a symbolic icon is drawn in the caller's.
bool readFill(const Attributes& attributes, Inherited& state) {
    // An attribute that is absent leaves `state` as it came in, which is how a group's setting
    // reaches the shapes inside it.
    if (auto it = attributes.find("fill-rule"); it != attributes.end()) {
        if (it->second == "evenodd") {
            state.evenOdd = true;
        } else if (it->second == "nonzero") {
            state.evenOdd = false;
        } else {
            return false;
        }
    }
    if (auto it = attributes.find("fill-opacity"); it != attributes.end()) {
        auto value = opacity(it->second);
        if (!value) return false;
        // Replaces the inherited value, it does not multiply: a shape with 0.8 in a group with 0.5
        // gets 0.8.
        state.fillOpacity = *value;
    }
    if (auto it = attributes.find("fill"); it != attributes.end() && it->second == "none") {
        // The toolkit fills every shape of a symbolic icon, even one its document leaves empty;
        // drawing it empty would change the picture, so such a document stays with the toolkit.
        return false;
    }
    return true;
}

// Drawing programs leave properties on shapes and groups that change nothing about a filled
// shape: text settings (a shape holds no text), markers switched off, blending and display at
// what they would be anyway, the overflow of an element that makes no viewport. The stock theme's
// older icons carry them; any other value keeps the document with the toolkit.
bool changesNothing(std::string_view property, std::string_view value) {
    // Names accepted whatever their value. A property belongs here only if no value of it can
    // alter a filled shape; one that matters for some values needs a test of its value, like those
    // further down.
    static constexpr std::string_view anyValue[] = {
        "overflow",       "line-height",       "letter-spacing", "word-spacing",
        "writing-mode",   "direction",         "white-space",    "shape-padding",
        "baseline-shift", "dominant-baseline", "color"};
    static constexpr std::string_view anyValuePrefix[] = {"font-", "text-", "-inkscape-"};
    if (std::find(std::begin(anyValue), std::end(anyValue), property) != std::end(anyValue)) {
        return true;
    }
    for (std::string_view prefix : anyValuePrefix) {
        if (property.starts_with(prefix)) return true;
    }
    if (property == "marker" || property == "marker-start" || property == "marker-mid" ||
        property == "marker-end") {
        return value == "none";
    }
    if (property == "isolation") return value == "auto";
    if (property == "mix-blend-mode") return value == "normal";
    if (property == "visibility") return value == "visible";
    // "none" would hide the element, so it must not pass as harmless; the same goes for a
    // visibility other than "visible".
    if (property == "display") return value == "inline" || value == "block";
    return false;
}

// A style attribute of declarations that change nothing (see above); a fill, an opacity or
// anything else in it is more than we read.
bool styleChangesNothing(std::string_view style) {
    while (!style.empty()) {
        const std::size_t end = style.find(';');
        // Without a semicolon `end` is npos, and substr then takes all that is left, so the last
        // declaration needs no terminator.
        std::string_view declaration = trimmed(style.substr(0, end));
        style = end == std::string_view::npos ? std::string_view() : style.substr(end + 1);
        // A trailing or doubled semicolon leaves an empty piece, which is no error.
        if (declaration.empty()) continue;
        const std::size_t colon = declaration.find(':');
        if (colon == std::string_view::npos) return false;
        if (!changesNothing(trimmed(declaration.substr(0, colon)),
                            trimmed(declaration.substr(colon + 1)))) {
            return false;
        }
    }
    return true;
}

// True if every attribute is one of the common ones, one of the element's `own`, or one without
// effect. This looks at names only for the first two kinds; their values are judged where they are
// read, in readFill and in the element's branch.
bool onlyKnownAttributes(const Attributes& attributes,
                         std::initializer_list<std::string_view> own) {
    static constexpr std::string_view common[] = {"id", "fill", "fill-rule", "fill-opacity"};
    for (const auto& [name, value] : attributes) {
        if (std::find(std::begin(common), std::end(common), name) != std::end(common)) continue;
        if (std::find(own.begin(), own.end(), name) != own.end()) continue;
        if (name == "style" ? styleChangesNothing(value) : changesNothing(name, value)) continue;
        return false;
    }
    return true;
}

// Tells a missing attribute from a bad one: missing gives `fallback`, present but not a number
// gives nothing, which callers must treat as a refusal.
std::optional<double> attribute(const Attributes& attributes, std::string_view name,
                                double fallback) {
    auto it = attributes.find(name);
    return it == attributes.end() ? std::optional<double>(fallback) : number(it->second);
}

// Good for one document: `read` moves the result out, and the cursor does not go back. The text is
// borrowed and must outlive the reader.
class Reader {
public:
    explicit Reader(std::string_view text) : s_(text) {}

    std::optional<SymbolicSVG> read() {
        while (true) {
            skipSpace();
            if (i_ >= s_.size()) break;
            // The order of these tests matters: a comment also starts with "<!", and every kind of
            // markup starts with "<", so the longer openings come first. Each branch that succeeds
            // moves the cursor on, so the loop ends.
            if (s_.compare(i_, 2, "<?") == 0) {
                if (!skipPast("?>")) return std::nullopt;
            } else if (s_.compare(i_, 4, "<!--") == 0) {
                if (!skipPast("-->")) return std::nullopt;
            } else if (s_.compare(i_, 2, "<!") == 0) {
                // Declarations may define entities; nothing we draw needs them.
                return std::nullopt;
            } else if (s_.compare(i_, 2, "</") == 0) {
                if (!endTag()) return std::nullopt;
            } else if (s_[i_] == '<') {
                if (!startTag()) return std::nullopt;
            } else {
                // Text between elements: none belongs in a plain icon.
                return std::nullopt;
            }
        }
        // An empty stack at the end means the root and all groups were closed.
        if (!sawRoot_ || !open_.empty()) return std::nullopt;
        // Negated comparisons, so that a NaN is refused along with zero and negative sizes. A
        // document with neither a size nor a viewBox ends here too, its size still being 0.
        if (!(out_.width > 0) || !(out_.height > 0)) return std::nullopt;
        // A member is not moved implicitly on return; without the move all the shapes would be
        // copied.
        return std::move(out_);
    }

private:
    // An element waiting for its end tag: the name to match it against and the fill state its
    // children start from.
    struct Open {
        std::string name;
        Inherited state;
    };

    void skipSpace() {
        while (i_ < s_.size() && isSpace(s_[i_])) ++i_;
    }

    bool skipPast(std::string_view end) {
        const std::size_t at = s_.find(end, i_);
        if (at == std::string_view::npos) return false;
        i_ = at + end.size();
        return true;
    }

    // May return an empty string without moving the cursor; startTag has to check for that.
    std::string name() {
        const std::size_t begin = i_;
        while (i_ < s_.size() && isNameChar(s_[i_])) ++i_;
        return std::string(s_.substr(begin, i_ - begin));
    }

    bool endTag() {
        i_ += 2;
        const std::string tag = name();
        skipSpace();
        if (i_ >= s_.size() || s_[i_] != '>') return false;
        ++i_;
        // Only the root and groups are on the stack, since a shape's end tag is consumed in
        // `element`. End tags must therefore close them in strict reverse order.
        if (open_.empty() || open_.back().name != tag) return false;
        open_.pop_back();
        return true;
    }

    bool startTag() {
        ++i_;
        const std::string tag = name();
        if (tag.empty()) return false;
        Attributes attributes;
        bool selfClosing = false;
        while (true) {
            skipSpace();
            if (i_ >= s_.size()) return false;
            if (s_[i_] == '>') {
                ++i_;
                break;
            }
            if (s_.compare(i_, 2, "/>") == 0) {
                i_ += 2;
                selfClosing = true;
                break;
            }
            const std::string key = name();
            if (key.empty()) return false;
            skipSpace();
            if (i_ >= s_.size() || s_[i_] != '=') return false;
            ++i_;
            skipSpace();
            if (i_ >= s_.size() || (s_[i_] != '"' && s_[i_] != '\'')) return false;
            // The value runs to the next quote of the same kind, so the other kind may appear
            // inside it.
            const char quote = s_[i_++];
            const std::size_t end = s_.find(quote, i_);
            if (end == std::string_view::npos) return false;
            std::string_view value = s_.substr(i_, end - i_);
            i_ = end + 1;
            // Entity references and nested markup have no place in the values we read.
            if (value.find_first_of("&<") != std::string_view::npos) return false;
            // An attribute given twice is malformed XML; emplace would keep the first value and
            // reports the second as not inserted.
            if (!attributes.emplace(key, std::string(value)).second) return false;
        }
        // The cursor is now just past the tag's closing bracket, where `element` looks for a
        // shape's end tag.
        return element(tag, attributes, selfClosing);
    }

    bool element(const std::string& tag, const Attributes& attributes, bool selfClosing) {
        if (tag == "svg") {
            // Refuses a nested svg as well as a second one after the root has closed.
            if (sawRoot_ || !open_.empty()) return false;
            sawRoot_ = true;
            return root(attributes) && enter(tag, Inherited{}, attributes, selfClosing);
        }
        // Everything else lives inside the root, and only groups hold anything.
        if (open_.empty()) return false;
        // A copy, so that what a shape or group sets for itself does not leak to its siblings.
        Inherited state = open_.back().state;
        if (tag == "g") {
            // The empty list also refuses opacity on a group. It applies to the group as one
            // picture, and multiplying it into the shapes would let overlapping ones show through
            // each other.
            return onlyKnownAttributes(attributes, {}) &&
                   enter(tag, state, attributes, selfClosing);
        }
        if (!selfClosing) {
            // A shape with content (an animation, a title) is more than we draw; the end tag
            // must follow at once.
            skipSpace();
            // The comparison covers the two opening characters, the tag and the closing bracket,
            // so 3 + 4 = 7 characters for "path". Near the end of the text it compares fewer and
            // simply fails.
            if (s_.compare(i_, 3 + tag.size(), "</" + tag + ">") != 0) return false;
            i_ += 3 + tag.size();
        }
        if (!readFill(attributes, state)) return false;
        std::optional<double> own = attribute(attributes, "opacity", 1);
        if (!own) return false;
        SymbolicSVG::Shape shape;
        shape.evenOdd = state.evenOdd;
        // Unlike fill-opacity, a shape's own opacity multiplies: an inherited fill-opacity of 0.5
        // and an opacity of 0.5 give 0.25.
        shape.opacity = state.fillOpacity * std::clamp(*own, 0.0, 1.0);
        std::string data;
        if (tag == "path") {
            if (!onlyKnownAttributes(attributes, {"d", "opacity"})) return false;
            auto it = attributes.find("d");
            if (it == attributes.end()) return true;  // A path without data draws nothing.
            data = it->second;
        } else if (tag == "circle") {
            if (!onlyKnownAttributes(attributes, {"cx", "cy", "r", "opacity"})) return false;
            auto cx = attribute(attributes, "cx", 0);
            auto cy = attribute(attributes, "cy", 0);
            auto r = attribute(attributes, "r", 0);
            if (!cx || !cy || !r || *r < 0) return false;
            if (*r == 0) return true;
            // Two half circles, because an arc that ends where it starts draws nothing. Centre 8,8
            // with radius 4 gives "M4,8 A4,4 0 1 0 12,8 A4,4 0 1 0 4,8 Z".
            data = "M" + format(*cx - *r) + "," + format(*cy) + " A" + format(*r) + "," +
                   format(*r) + " 0 1 0 " + format(*cx + *r) + "," + format(*cy) + " A" +
                   format(*r) + "," + format(*r) + " 0 1 0 " + format(*cx - *r) + "," +
                   format(*cy) + " Z";
        } else if (tag == "rect") {
            if (!onlyKnownAttributes(attributes,
                                     {"x", "y", "width", "height", "rx", "ry", "opacity"})) {
                return false;
            }
            auto x = attribute(attributes, "x", 0);
            auto y = attribute(attributes, "y", 0);
            auto w = attribute(attributes, "width", 0);
            auto h = attribute(attributes, "height", 0);
            // A missing radius and an explicit 0 both read as 0 below, yet differ: ry="2" alone
            // rounds the corners, while rx="0" ry="2" keeps them square.
            const bool hasRx = attributes.contains("rx");
            const bool hasRy = attributes.contains("ry");
            auto rx = attribute(attributes, "rx", 0);
            auto ry = attribute(attributes, "ry", 0);
            if (!x || !y || !w || !h || !rx || !ry || *w < 0 || *h < 0 || *rx < 0 || *ry < 0) {
                return false;
            }
            if (*w == 0 || *h == 0) return true;
            // One radius given stands for both; neither may pass half the side.
            if (hasRx && !hasRy) *ry = *rx;
            if (hasRy && !hasRx) *rx = *ry;
            // Width 10, height 6 and only rx="4" give radii 4 and 3, since ry becomes 4 and is
            // then cut to half the height.
            const double a = std::min(*rx, *w / 2);
            const double b = std::min(*ry, *h / 2);
            const double right = *x + *w;
            const double bottom = *y + *h;
            if (a == 0 || b == 0) {
                data = "M" + format(*x) + "," + format(*y) + " H" + format(right) + " V" +
                       format(bottom) + " H" + format(*x) + " Z";
            } else {
                // Clockwise from the end of the top left corner. A 10 by 6 rectangle at 0,0 with
                // radius 2 starts "M2,0 H8 A2,2 0 0 1 10,2 V4" and comes back to 2,0.
                const std::string arc = " A" + format(a) + "," + format(b) + " 0 0 1 ";
                data = "M" + format(*x + a) + "," + format(*y) + " H" + format(right - a) + arc +
                       format(right) + "," + format(*y + b) + " V" + format(bottom - b) + arc +
                       format(right - a) + "," + format(bottom) + " H" + format(*x + a) + arc +
                       format(*x) + "," + format(bottom - b) + " V" + format(*y + b) + arc +
                       format(*x + a) + "," + format(*y) + " Z";
            }
        } else {
            return false;
        }
        shape.path = SVGParser::drawingPath(data);
        // Shapes are kept in document order, which is the order SVG paints them in. One whose path
        // comes out empty is dropped without refusing the document.
        if (!shape.path.empty()) out_.shapes.push_back(std::move(shape));
        return true;
    }

    // Stricter than for other elements: even a fill or style on the root refuses the document, so
    // children of the root start from the default fill state.
    bool root(const Attributes& attributes) {
        for (const auto& [key, value] : attributes) {
            if (key == "xmlns" || key.starts_with("xmlns:") || key == "version" || key == "id" ||
                key == "width" || key == "height" || key == "viewBox") {
                continue;
            }
            return false;
        }
        // Read even when a viewBox replaces them, so width="100%" refuses the document either way.
        auto width = attribute(attributes, "width", 0);
        auto height = attribute(attributes, "height", 0);
        if (!width || !height) return false;
        out_.width = *width;
        out_.height = *height;
        if (auto it = attributes.find("viewBox"); it != attributes.end()) {
            SVGParser numbers(it->second);
            double box[4];
            for (double& value : box) {
                if (!numbers.moreNums()) return false;
                value = numbers.num();
            }
            // Space may follow the fourth number, anything else may not: "0 0 16 16 2" is refused.
            numbers.skipWS();
            if (numbers.position() != it->second.size()) return false;
            out_.minX = box[0];
            out_.minY = box[1];
            out_.width = box[2];
            out_.height = box[3];
        }
        return true;
    }

    // `state` comes in as the parent's and is pushed with the element's own settings applied. A
    // self-closing element has no children and no end tag, so it is checked but not pushed.
    bool enter(const std::string& tag, Inherited state, const Attributes& attributes,
               bool selfClosing) {
        if (!readFill(attributes, state)) return false;
        if (!selfClosing) open_.push_back({tag, state});
        return true;
    }

    std::string_view s_;
    // The next unread byte; at most s_.size(), which the compare calls rely on, as they throw
    // beyond it.
    std::size_t i_ = 0;
    // Stays true after the root closes, when the stack is empty again.
    bool sawRoot_ = false;
    std::vector<Open> open_;
    SymbolicSVG out_;
};

}  // namespace

std::optional<SymbolicSVG> SymbolicSVG::read(std::string_view document) {
    return Reader(document).read();
}

}  // namespace qv
