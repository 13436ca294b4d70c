// Contrast of every text and control colour the style sheets set, against the surface it is drawn
// on, in both appearances: 4.5:1 for body and caption text, 3:1 for large text and for graphics
// (icons, indicators). The colours are resolved the way GTK resolves them: the rules of
// resources/css and resources/design, with the named colours the token table generates.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DesignSystem/ThemeCss.h"
#include "Support/SourceDir.h"

namespace qv {
namespace {
namespace sheet_contrast {

struct Rgba {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;
};

Rgba over(const Rgba& top, const Rgba& below) {
    auto blend = [&](double t, double u) { return t * top.a + u * (1 - top.a); };
    return Rgba{blend(top.r, below.r), blend(top.g, below.g), blend(top.b, below.b), 1};
}

double luminance(const Rgba& c) {
    auto linear = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// WCAG 2 contrast ratio of two opaque colours.
double contrast(const Rgba& x, const Rgba& y) {
    const double lx = luminance(x);
    const double ly = luminance(y);
    return (std::max(lx, ly) + 0.05) / (std::min(lx, ly) + 0.05);
}

std::string trim(const std::string& text) {
    const auto from = text.find_first_not_of(" \t\n");
    if (from == std::string::npos) return {};
    return text.substr(from, text.find_last_not_of(" \t\n") - from + 1);
}

// Splits at the commas outside parentheses.
std::vector<std::string> splitTopLevel(const std::string& text) {
    std::vector<std::string> parts;
    int depth = 0;
    std::string current;
    for (char c : text) {
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (c == ',' && depth == 0) {
            parts.push_back(trim(current));
            current.clear();
        } else {
            current += c;
        }
    }
    parts.push_back(trim(current));
    return parts;
}

// "name(arguments)" split into its name and arguments; none when the text is no call.
std::optional<std::pair<std::string, std::vector<std::string>>> call(const std::string& text) {
    const auto open = text.find('(');
    if (open == std::string::npos || text.back() != ')') return std::nullopt;
    return std::pair{trim(text.substr(0, open)),
                     splitTopLevel(text.substr(open + 1, text.size() - open - 2))};
}

// The named colours of one appearance, as the token provider defines them.
class Palette {
public:
    explicit Palette(Appearance appearance) {
        const std::regex definition(R"(@define-color (\w+) ([^;]+);)");
        const std::string css = ThemeCss::build(appearance);
        for (auto it = std::sregex_iterator(css.begin(), css.end(), definition);
             it != std::sregex_iterator(); ++it) {
            named_[(*it)[1]] = (*it)[2];
        }
    }

    // A colour expression as GTK 4.8 reads it; none for what a rule cannot mean as a colour.
    std::optional<Rgba> resolve(const std::string& raw) const {
        const std::string text = trim(raw);
        if (text.empty()) return std::nullopt;
        if (text[0] == '@') {
            const auto found = named_.find(text.substr(1));
            if (found == named_.end()) return std::nullopt;
            return resolve(found->second);
        }
        if (text == "white") return Rgba{1, 1, 1, 1};
        if (text == "black") return Rgba{0, 0, 0, 1};
        if (text == "transparent") return Rgba{0, 0, 0, 0};
        if (text.size() == 7 && text[0] == '#') {
            const unsigned long value = std::stoul(text.substr(1), nullptr, 16);
            return Rgba{((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0,
                        (value & 0xFF) / 255.0, 1};
        }
        const auto parts = call(text);
        if (!parts) return std::nullopt;
        const auto& [name, args] = *parts;
        auto number = [](const std::string& s) { return std::stod(s); };
        if ((name == "rgba" && args.size() == 4) || (name == "rgb" && args.size() == 3)) {
            return Rgba{number(args[0]) / 255, number(args[1]) / 255, number(args[2]) / 255,
                        args.size() == 4 ? number(args[3]) : 1.0};
        }
        if (name == "alpha" && args.size() == 2) {
            auto colour = resolve(args[0]);
            if (colour) colour->a *= number(args[1]);
            return colour;
        }
        if (name == "mix" && args.size() == 3) {
            const auto x = resolve(args[0]);
            const auto y = resolve(args[1]);
            if (!x || !y) return std::nullopt;
            const double f = number(args[2]);
            auto lerp = [f](double u, double v) { return u + (v - u) * f; };
            return Rgba{lerp(x->r, y->r), lerp(x->g, y->g), lerp(x->b, y->b), lerp(x->a, y->a)};
        }
        return std::nullopt;
    }

    Rgba token(ThemeToken token) const { return *resolve(ThemeCss::colorName(token)); }

private:
    std::map<std::string, std::string> named_;
};

struct Declarations {
    std::map<std::string, std::string> values;
    const std::string* find(const std::string& property) const {
        const auto found = values.find(property);
        return found == values.end() ? nullptr : &found->second;
    }
};

// Every selector of the shipped style sheets with the declarations its rules give it, in the
// order the sheets load (later rules win, as they do in GTK at one priority).
std::map<std::string, Declarations> loadRules() {
    std::map<std::string, Declarations> rules;
    const auto root = test::sourceDir() / "resources";
    std::vector<std::filesystem::path> files;
    for (const char* folder : {"design", "css"}) {
        for (const auto& entry : std::filesystem::directory_iterator(root / folder)) {
            if (entry.path().extension() == ".css") files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    const std::regex comment(R"(/\*[\s\S]*?\*/)");
    const std::regex rule(R"(([^{}]+)\{([^}]*)\})");
    for (const auto& file : files) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        const std::string css = std::regex_replace(text.str(), comment, "");
        for (auto it = std::sregex_iterator(css.begin(), css.end(), rule);
             it != std::sregex_iterator(); ++it) {
            std::string prelude = (*it)[1];
            // An at-rule ends with ";" before the selectors.
            if (const auto end = prelude.rfind(';'); end != std::string::npos) {
                prelude = prelude.substr(end + 1);
            }
            Declarations declarations;
            std::stringstream body((*it)[2].str());
            for (std::string item; std::getline(body, item, ';');) {
                const auto colon = item.find(':');
                if (colon == std::string::npos) continue;
                declarations.values[trim(item.substr(0, colon))] = trim(item.substr(colon + 1));
            }
            for (std::string selector : splitTopLevel(prelude)) {
                selector = std::regex_replace(selector, std::regex(R"(\s+)"), " ");
                for (const auto& [property, value] : declarations.values) {
                    rules[selector].values[property] = value;
                }
            }
        }
    }
    return rules;
}

// The selector for the same element at rest: state pseudo-classes taken off.
std::string atRest(const std::string& selector) {
    return std::regex_replace(
        selector, std::regex(R"(:(hover|active|checked|focus-visible|focus-within|focus))"), "");
}

// Colour-only rules that tint icons and indicators, never text: held to the 3:1 of graphics.
const std::set<std::string> kGraphics = {
    ".qv-metric-accent",      ".qv-metric-deep",    ".qv-metric-success",
    ".qv-lock-live",          ".qv-lock-muted",     ".qv-tb-chevron",
    ".qv-disclosure-chevron", ".qv-tb-violet-soft", ".qv-composer-action.qv-stop",
};

// Rules of controls that are insensitive whenever the rule applies: exempt, as inactive
// controls are.
const std::set<std::string> kInactive = {".qv-composer-action.qv-idle"};

// Text whose background is set on an element the selector does not name.
const std::map<std::string, std::string> kTextOn = {
    {".qv-inspect-banner-text", ".qv-inspect-banner"},
};

struct Finding {
    std::string selector;
    double ratio;
    double required;
};

class StyleSheetContrast {
public:
    StyleSheetContrast(Appearance appearance, const std::map<std::string, Declarations>& rules)
        : palette_(appearance), rules_(rules) {
        // The surfaces a text with no background of its own may sit on.
        const Rgba canvas = palette_.token(Theme::canvas);
        for (ThemeToken t :
             {Theme::canvas, Theme::workspaceSurface, Theme::chromeSurface, Theme::elevatedSurface,
              Theme::secondarySurface, Theme::Chrome::popoverFill}) {
            surfaces_.push_back(over(palette_.token(t), canvas));
        }
    }

    const Palette& palette() const { return palette_; }

    // Every selector that sets a text colour, checked against its background.
    std::vector<Finding> text() const {
        std::vector<Finding> findings;
        for (const auto& [selector, declarations] : rules_) {
            if (selector.find(":disabled") != std::string::npos) continue;  // exempt
            if (kInactive.contains(selector)) continue;
            const std::string* colour = property(selector, "color");
            if (!colour) continue;
            const auto fg = palette_.resolve(*colour);
            EXPECT_TRUE(fg) << selector << ": colour " << *colour;
            if (!fg) continue;
            const bool graphic =
                kGraphics.contains(selector) || kGraphics.contains(atRest(selector));
            const double required = graphic || isLarge(selector) ? 3.0 : 4.5;
            double worst = 100;
            for (const Rgba& below : backgrounds(selector)) {
                worst = std::min(worst, contrast(over(*fg, below), below));
            }
            findings.push_back({selector, worst, required});
        }
        return findings;
    }

    // The opaque colours a selector's text is drawn over: its own background (or that of the
    // element it sits in) laid on each surface, or the bare surfaces.
    std::vector<Rgba> backgrounds(const std::string& selector) const {
        std::vector<std::string> holders{selector};
        if (const auto named = kTextOn.find(selector); named != kTextOn.end()) {
            holders.push_back(named->second);
        }
        // The ancestors the selector names, nearest first.
        for (auto cut = selector.rfind(' '); cut != std::string::npos && cut > 0;
             cut = selector.rfind(' ', cut - 1)) {
            holders.push_back(selector.substr(0, cut));
        }
        for (const std::string& holder : holders) {
            const auto fills = fillsOf(holder);
            if (fills.empty()) continue;
            std::vector<Rgba> out;
            for (const Rgba& fill : fills) {
                for (const Rgba& surface : surfaces_) out.push_back(over(fill, surface));
            }
            return out;
        }
        return surfaces_;
    }

    // The colours a selector paints its background with: a gradient's stops, else the
    // background colour; none when it paints nothing of its own.
    std::vector<Rgba> fillsOf(const std::string& selector) const {
        std::vector<Rgba> fills;
        const std::string* image = property(selector, "background-image");
        if (image && image->starts_with("linear-gradient")) {
            const auto parts = call(*image);
            for (const std::string& stop : parts->second) {
                if (stop.starts_with("to ") || stop.ends_with("deg")) continue;
                // A stop may end in its position ("@qv_accent 40%").
                const auto colour =
                    palette_.resolve(std::regex_replace(stop, std::regex(R"( [\d.]+%$)"), ""));
                EXPECT_TRUE(colour) << selector << ": gradient stop " << stop;
                if (colour) fills.push_back(*colour);
            }
            return fills;
        }
        const std::string* fill = property(selector, "background-color");
        if (!fill) fill = property(selector, "background");
        if (!fill || *fill == "none") return fills;
        const auto colour = palette_.resolve(*fill);
        EXPECT_TRUE(colour) << selector << ": background " << *fill;
        if (colour && colour->a > 0) fills.push_back(*colour);
        return fills;
    }

    // A property of the selector, or of the same element at rest.
    const std::string* property(const std::string& selector, const std::string& name) const {
        for (const std::string& candidate : {selector, atRest(selector)}) {
            const auto rule = rules_.find(candidate);
            if (rule == rules_.end()) continue;
            if (const std::string* value = rule->second.find(name)) return value;
        }
        return nullptr;
    }

private:
    // Large text: 24 px, or 18.66 px and bold.
    bool isLarge(const std::string& selector) const {
        const std::string* size = property(selector, "font-size");
        if (!size || !size->ends_with("px")) return false;
        const double px = std::stod(*size);
        const std::string* weight = property(selector, "font-weight");
        const bool bold = weight && (*weight == "bold" || std::atoi(weight->c_str()) >= 700);
        return px >= 24 || (px >= 18.66 && bold);
    }

    Palette palette_;
    const std::map<std::string, Declarations>& rules_;
    std::vector<Rgba> surfaces_;
};

const char* nameOf(Appearance appearance) {
    return appearance == Appearance::Dark ? "dark" : "light";
}

TEST(StyleSheetContrast, EveryTextColourReadsOnItsBackground) {
    const auto rules = loadRules();
    for (Appearance appearance : {Appearance::Light, Appearance::Dark}) {
        const StyleSheetContrast sheets(appearance, rules);
        const auto findings = sheets.text();
        EXPECT_GT(findings.size(), 100u) << "the sheets were not read";
        for (const Finding& f : findings) {
            EXPECT_GE(f.ratio, f.required)
                << nameOf(appearance) << " " << f.selector << ": " << f.ratio << ":1";
        }
    }
}

// The pairs people met first, held by name, so that a rule renamed away cannot take its check
// with it.
TEST(StyleSheetContrast, NamedPairs) {
    const auto rules = loadRules();
    struct Case {
        const char* selector;
        double required;
    };
    for (Appearance appearance : {Appearance::Light, Appearance::Dark}) {
        const StyleSheetContrast sheets(appearance, rules);
        const auto findings = sheets.text();
        for (const Case& c : {
                 Case{"button.qv-primary-button.qv-prominent", 4.5},
                 Case{"button.qv-primary-button.qv-prominent:hover", 4.5},
                 Case{"button.qv-primary-button.qv-prominent:active", 4.5},
                 Case{".qv-composer-action.qv-send", 4.5},
                 Case{".qv-text-bubble.qv-user .qv-bubble-text", 4.5},
                 Case{"button.qv-accent-auto:checked", 4.5},
                 Case{".qv-text-tertiary", 4.5},
                 Case{".qv-site-chip", 4.5},
                 Case{".qv-popover-row-subtitle", 4.5},
                 Case{".qv-warning-text", 4.5},
                 Case{".qv-inspect-banner-text", 4.5},
             }) {
            const auto found =
                std::find_if(findings.begin(), findings.end(),
                             [&](const Finding& f) { return f.selector == c.selector; });
            ASSERT_NE(found, findings.end()) << c.selector;
            EXPECT_GE(found->ratio, c.required)
                << nameOf(appearance) << " " << c.selector << ": " << found->ratio << ":1";
        }

        // The stock widgets' accent (switches, suggested buttons) carries white text too.
        const Palette& palette = sheets.palette();
        const Rgba fill = *palette.resolve("@accent_bg_color");
        EXPECT_GE(contrast(*palette.resolve("@accent_fg_color"), fill), 4.5) << nameOf(appearance);

        // The onboarding page indicator is a control: each dot against the page behind it.
        const Rgba page = palette.token(Theme::canvas);
        for (const char* dot : {".qv-onboarding-dot", ".qv-onboarding-dot.qv-current"}) {
            const auto fills = sheets.fillsOf(dot);
            ASSERT_EQ(fills.size(), 1u) << dot;
            EXPECT_GE(contrast(over(fills[0], page), page), 3.0)
                << nameOf(appearance) << " " << dot;
        }
    }
}

// The check itself, on figures worked by hand.
TEST(StyleSheetContrast, RatioAndResolution) {
    EXPECT_NEAR(contrast({0, 0, 0, 1}, {1, 1, 1, 1}), 21.0, 1e-9);
    EXPECT_NEAR(contrast({1, 1, 1, 1}, {1, 1, 1, 1}), 1.0, 1e-9);
    // White on the dark accent the prominent buttons once had.
    const Rgba oldDarkAccent{0x71 / 255.0, 0x83 / 255.0, 0xE8 / 255.0, 1};
    EXPECT_NEAR(contrast({1, 1, 1, 1}, oldDarkAccent), 3.43, 0.01);

    const Palette light(Appearance::Light);
    const auto half = light.resolve("alpha(@qv_text_primary, 0.5)");
    ASSERT_TRUE(half);
    EXPECT_DOUBLE_EQ(half->a, 0.5);
    const auto mixed = light.resolve("mix(white, black, 0.25)");
    ASSERT_TRUE(mixed);
    EXPECT_DOUBLE_EQ(mixed->r, 0.75);
    EXPECT_FALSE(light.resolve("@no_such_colour"));
    EXPECT_FALSE(light.resolve("currentColor"));
    EXPECT_EQ(atRest("button.x:hover .y:focus-visible"), "button.x .y");
}

}  // namespace sheet_contrast
}  // namespace
}  // namespace qv
