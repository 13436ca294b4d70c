/*
 * Builds the design system's GTK widgets, puts them in a real window and checks what they report
 * about themselves and, in some tests, the colours of single rendered pixels. The tests share one
 * stage; the fixture resets motion and appearance before a test and empties the window after it,
 * so settings left behind by one test do not reach the next. A test usually gathers widgets on a
 * sheet, shows it, waits on the main loop for an animation or layout to settle, then renders it in
 * light and dark. The order matters: waits look at what is on screen, so they come after the sheet
 * is shown, and pixel checks come after the waits. Widgets owned by a test rather than by their
 * container need care at the end of the test, because the window can outlive them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "ComponentStage.h"
#include "DesignSystem/Components/ActivityBorder.h"
#include "DesignSystem/Components/Badge.h"
#include "DesignSystem/Components/BrandIllustration.h"
#include "DesignSystem/Components/BrandMarkView.h"
#include "DesignSystem/Components/ButtonStyles.h"
#include "DesignSystem/Components/FormRow.h"
#include "DesignSystem/Components/HelpButton.h"
#include "DesignSystem/Components/IconTile.h"
#include "DesignSystem/Components/LivingTabMark.h"
#include "DesignSystem/Components/ProviderAvatar.h"
#include "DesignSystem/Components/QVAppear.h"
#include "DesignSystem/Components/SectionHeader.h"
#include "DesignSystem/Components/StatTile.h"
#include "DesignSystem/Components/StateViews.h"
#include "DesignSystem/Components/StatusDot.h"
#include "DesignSystem/Components/StreamingCaret.h"
#include "Support/RunUntilDone.h"
#include "Support/Ui/Frames.h"

namespace qv {
namespace {

using test::ComponentStage;
using test::Picture;

// Loops over this array end on Dark and leave the stage there, which is why the fixture goes back
// to Light before the next test.
constexpr Appearance kAppearances[] = {Appearance::Light, Appearance::Dark};

// One window for the whole suite: windows are slow to come and go under the test display.
class ComponentsTest : public ::testing::Test {
protected:
    // The suite owns the stage through a raw pointer, so the window lives exactly from here to the
    // suite's tear-down. Outside that span `stage()` would dereference null.
    static void SetUpTestSuite() { stage_ = new ComponentStage(); }
    static void TearDownTestSuite() {
        delete stage_;
        // Cleared so that a repeated run in the same process starts from null and builds a new
        // stage.
        stage_ = nullptr;
    }
    // Undoes what the previous test left: several tests end with reduced motion on or in the dark
    // appearance. Motion has to be on for tests that expect a pulse, a blink or a sweep.
    void SetUp() override {
        stage().setReduceMotion(false);
        stage().setAppearance(Appearance::Light);
    }
    // Runs after the test body has returned, when its local variables are already destroyed. Tests
    // that must detach local widgets while these still exist do so themselves, as the form row and
    // activity border tests do.
    void TearDown() override { stage().removeContent(); }

    static ComponentStage& stage() { return *stage_; }
    static inline ComponentStage* stage_ = nullptr;
};

// A colour comparison that tolerates rounding in the renderer; translucent colours are taken as
// drawn over the stage's canvas.
::testing::AssertionResult near(Picture::Pixel p, Color c, int tolerance = 6,
                                Appearance over = Appearance::Light) {
    // Blends the expected colour over the canvas channel by channel, as the renderer does when it
    // draws it. A channel of 200 at alpha 0.25 over a canvas channel of 100 is expected as 200 *
    // 0.25 + 100 * 0.75 = 125. `over` must name the appearance that was rendered, or the blend
    // uses the wrong canvas; for an opaque colour it has no effect.
    if (c.alpha < 1) {
        const Color base = Theme::resolve(Theme::canvas, over);
        auto blend = [&](int fg, int bg) {
            return static_cast<std::uint8_t>(std::lround(fg * c.alpha + bg * (1 - c.alpha)));
        };
        c = Color{blend(c.red, base.red), blend(c.green, base.green), blend(c.blue, base.blue), 1};
    }
    // Channels are compared one by one, so the differences do not add up: with a tolerance of 6, a
    // pixel may be off by 6 in all three channels and still pass, while 7 in a single one fails.
    // The pixel's own alpha is not compared.
    const int dr = std::abs(p.r - c.red);
    const int dg = std::abs(p.g - c.green);
    const int db = std::abs(p.b - c.blue);
    if (dr <= tolerance && dg <= tolerance && db <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << p.r << ", " << p.g << ", " << p.b << ") is not " << c.description();
}

// The box is managed, so the container it is appended to, or the window that shows it, takes
// ownership; callers keep only the reference. Centring it gives it its natural height instead of
// stretching it, which keeps sample points counted from its top edge valid.
Gtk::Box& row(int spacing = 16) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, spacing);
    box->set_valign(Gtk::Align::CENTER);
    return *box;
}

// A managed box like the one from `row()`. Its margin lies outside the box, so positions measured
// from the sheet's own origin do not include those 16 pixels.
Gtk::Box& column(int spacing = 16) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, spacing);
    box->set_margin(16);
    return *box;
}

// Adds the flags to those already set, because the last argument says not to clear. A disabled
// button therefore stays insensitive when the hover flag is added, and GTK_STATE_FLAG_NORMAL,
// which is zero, changes nothing.
void setState(Gtk::Widget& widget, GtkStateFlags flags) {
    gtk_widget_set_state_flags(widget.gobj(), flags, FALSE);
}

// Whether every entrance below `root` has come to rest: each appearing row on screen is fully
// shown in its place and each living mark on screen has finished its reveal.
bool entrancesDone(Gtk::Widget& root) {
    // Walks the tree depth first and stops at the first widget still moving. `root` itself is not
    // examined, only what is below it.
    for (GtkWidget* child = gtk_widget_get_first_child(root.gobj()); child;
         child = gtk_widget_get_next_sibling(child)) {
        // What is not on screen has no entrance to make.
        if (!gtk_widget_get_mapped(child)) continue;
        // The casts below need the C++ object; for a widget created through gtkmm, wrapping
        // returns the existing one with its real type.
        Gtk::Widget* widget = Glib::wrap(child);
        if (auto* appear = dynamic_cast<QVAppear*>(widget)) {
            // Opacity has to be exactly 1, while offset and scale may keep a small remainder: an
            // offset of 0.005 or a scale of 1.0005 counts as at rest, an offset of 0.01 does not.
            if (!appear->shown() || appear->get_opacity() != 1 ||
                std::abs(appear->offsetY()) >= 0.01 || std::abs(appear->scale() - 1) >= 0.001) {
                return false;
            }
        }
        if (auto* mark = dynamic_cast<LivingTabMark*>(widget)) {
            // A still mark reports 1 from the start, so it does not hold up the wait.
            if (mark->sparkProgress() != 1) return false;
        }
        if (!entrancesDone(*widget)) return false;
    }
    // A tree with nothing mapped also ends here. Asked before the sheet is shown, the answer would
    // be true without any entrance having run.
    return true;
}

// Call this after `show()`. Callers put it in ASSERT_TRUE, so a test stops here rather than going
// on to render a half-finished entrance.
bool waitForEntrances(Gtk::Widget& root) {
    return test::waitFor([&] { return entrancesDone(root); }, "the entrances to come to rest");
}

// ---- App mark, brand marks, illustration --------------------------------------------------

TEST_F(ComponentsTest, AppMarkStillAndRevealed) {
    auto& sheet = row();
    auto* still = Gtk::make_managed<LivingTabMark>(28, LivingTabMark::Style::Gradient, false);
    auto* mono = Gtk::make_managed<LivingTabMark>(58, LivingTabMark::Style::Monochrome, false);
    auto* animated = Gtk::make_managed<LivingTabMark>(76.56, LivingTabMark::Style::Gradient, true);
    auto* small = Gtk::make_managed<LivingTabMark>(16, LivingTabMark::Style::Monochrome, false);
    for (Gtk::Widget* w : {static_cast<Gtk::Widget*>(still), static_cast<Gtk::Widget*>(mono),
                           static_cast<Gtk::Widget*>(animated), static_cast<Gtk::Widget*>(small)}) {
        sheet.append(*w);
    }
    // Read before the sheet is shown, so the value comes from construction and not from an
    // animation that has already ended.
    EXPECT_EQ(still->sparkProgress(), 1) << "a still mark never shows a small spark";
    stage().show(sheet);
    ASSERT_TRUE(waitForEntrances(sheet));
    EXPECT_TRUE(animated->revealed());
    EXPECT_DOUBLE_EQ(animated->sparkProgress(), 1);
    for (auto appearance : kAppearances) {
        stage().setAppearance(appearance);
        // The returned picture is dropped; the call is made for the PNG files it saves, one for
        // each appearance.
        stage().render(sheet, "app-mark");
    }
}

TEST_F(ComponentsTest, AppMarkUnderReducedMotionShowsTheSparkAtOnce) {
    // Reduced motion is switched on before the mark is built and shown. The checks follow `show()`
    // with no wait for entrances, so a mark that still animated its spark would fail them.
    stage().setReduceMotion(true);
    LivingTabMark mark(58, LivingTabMark::Style::Gradient, true);
    stage().show(mark);
    EXPECT_TRUE(mark.revealed());
    EXPECT_DOUBLE_EQ(mark.sparkProgress(), 1);
}

TEST_F(ComponentsTest, MonochromeMarkFollowsTheAppearanceNotTheSurroundingColour) {
    auto& box = row();
    // A foreground colour around the mark must not reach it.
    auto provider = Gtk::CssProvider::create();
    // The provider is attached to the box alone, at user priority, so its rule outranks theme and
    // application styles there. The mark could pick up the red only by inheriting it from the box.
    provider->load_from_data(".qv-test-red { color: #ff0000; }");
    box.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_USER);
    box.add_css_class("qv-test-red");
    auto* mark = Gtk::make_managed<LivingTabMark>(58, LivingTabMark::Style::Monochrome, false);
    box.append(*mark);
    stage().show(box);
    const int margin = 12;
    // Half of this, 2.175, is cut to 2, so the sample below is taken at x = 12 + 2 = 14 and y = 12
    // + 29 = 41, halfway down the 58 pixel mark. The mark is the box's only child, so it starts
    // right at the render margin.
    const double line = 4.35;
    for (auto appearance : kAppearances) {
        stage().setAppearance(appearance);
        const Picture picture = stage().render(box, "app-mark-monochrome", margin);
        // The left edge of the tab, halfway down.
        const auto pixel = picture.at(margin + static_cast<int>(line / 2), margin + 29);
        // With the surrounding #ff0000 the two channels would be 255 apart; a neutral ink keeps
        // them close together.
        EXPECT_LT(std::abs(pixel.r - pixel.g), 40) << "not tinted by the surrounding colour";
        // The same point must be dark in light mode and bright in dark mode. The gap between 90
        // and 170 means that a colour which ignores the appearance cannot pass both.
        if (appearance == Appearance::Light) {
            EXPECT_LT(picture.lightness(margin + 2, margin + 29), 90);
        } else {
            EXPECT_GT(picture.lightness(margin + 2, margin + 29), 170);
        }
    }
}

TEST_F(ComponentsTest, BrandMarksFillWithHolesOpen) {
    auto& sheet = row(12);
    // The pixel checks further down sample the first mark on the sheet, so they depend on which id
    // comes first in `kAllBrandMarks`.
    for (auto id : kAllBrandMarks) {
        sheet.append(
            *Gtk::make_managed<BrandMarkView>(id, Theme::adaptive(Theme::textPrimary), 48));
    }
    auto* wide =
        Gtk::make_managed<BrandMarkView>(BrandMarkID::Gemini, Theme::adaptive(Theme::accent), 24);
    // Widens the drawing area to 48 while the mark was built for 24, to check that width and
    // height can differ.
    wide->set_content_width(48);
    // Without this the row would stretch the mark to the height of its 48 pixel neighbours, and
    // the height check of 24 at the end would fail.
    wide->set_valign(Gtk::Align::CENTER);
    sheet.append(*wide);
    stage().show(sheet);
    for (auto appearance : kAppearances) {
        stage().setAppearance(appearance);
        const int m = 12;
        const Picture picture = stage().render(sheet, "brand-marks", m);
        // The first mark is 48 pixels wide and starts at the margin, so x = m + 24 is its centre
        // line: y = m + 5 falls on the rim at the top and y = m + 24 in the middle of the hole.
        const Color ink = Theme::resolve(Theme::textPrimary, appearance);
        const Color canvas = Theme::resolve(Theme::canvas, appearance);
        // The first mark is a ring: its rim is filled, its centre stays open.
        EXPECT_TRUE(near(picture.at(m + 24, m + 5), ink, 30));
        EXPECT_TRUE(near(picture.at(m + 24, m + 24), canvas, 30));
    }
    EXPECT_EQ(wide->get_width(), 48);
    EXPECT_EQ(wide->get_height(), 24);
}

TEST_F(ComponentsTest, BrandIllustrationTile) {
    BrandIllustration illustration(132);
    // The expected sizes are fixed shares of the tile's side: 132 * 0.24 = 31.68 for the corner
    // radius and 132 * 0.58 = 76.56 for the mark.
    EXPECT_DOUBLE_EQ(illustration.cornerRadius(), 31.68);
    EXPECT_EQ(illustration.mark().get_content_width(), 77);  // 76.56 rounded up
    stage().show(illustration);
    ASSERT_TRUE(waitForEntrances(illustration));
    for (auto appearance : kAppearances) {
        stage().setAppearance(appearance);
        // The sample at (24 + 66, 24 + 8) is halfway across the 132 pixel tile and 8 pixels below
        // its top edge. At that height the middle is well clear of the rounded corners, so the
        // point shows the tile's own surface.
        const Picture picture = stage().render(illustration, "brand-illustration", 24);
        EXPECT_TRUE(
            near(picture.at(24 + 66, 24 + 8), Theme::resolve(Theme::elevatedSurface, appearance)));
    }
}

// ---- Tiles, badges, headers ---------------------------------------------------------------

TEST_F(ComponentsTest, TilesBadgesAndHeaders) {
    auto& sheet = column();
    auto& tiles = row();
    auto* neutral = Gtk::make_managed<IconTile>("folder", Theme::Accent::Neutral, 40);
    // Both values scale with the tile's side of 40: 40 * 0.46 = 18.4 and 40 * 0.28 = 11.2. They
    // are compared with a tiny allowance because such products need not be exact in floating
    // point.
    EXPECT_NEAR(neutral->glyphSize(), 18.4, 1e-9);
    EXPECT_NEAR(neutral->cornerRadius(), 11.2, 1e-9);
    tiles.append(*neutral);
    tiles.append(*Gtk::make_managed<IconTile>("globe", Theme::Accent::Teal, 40));
    tiles.append(*Gtk::make_managed<IconTile>("sparkles", Theme::adaptive(Theme::violet),
                                              std::nullopt, 40, true));
    tiles.append(*Gtk::make_managed<IconTile>("bolt.fill", Theme::adaptive(Theme::amber),
                                              std::nullopt, 34, false));
    sheet.append(tiles);

    auto& stats = row();
    auto* symbolStat = Gtk::make_managed<StatTile>(
        "Sites", "12", "globe", Theme::adaptive(Theme::accent), std::nullopt, false, std::nullopt);
    auto* brandStat =
        Gtk::make_managed<StatTile>("Provider", "GPT", "cpu", Theme::adaptive(Theme::teal),
                                    BrandMarkID::Openai, false, "paired");
    auto* compactStat = Gtk::make_managed<StatTile>(
        "Model", "a-very-long-model-name-that-does-not-fit", "cpu", Theme::adaptive(Theme::violet),
        std::nullopt, true, std::nullopt);
    compactStat->set_size_request(160, -1);
    EXPECT_FALSE(symbolStat->hasCaption());
    // `iconTile()` hands out a widget whose real type depends on how the tile was built, so the
    // cast tells the symbol case from the brand case.
    EXPECT_NE(dynamic_cast<IconTile*>(&symbolStat->iconTile()), nullptr);
    EXPECT_EQ(dynamic_cast<IconTile*>(&brandStat->iconTile()), nullptr)
        << "a brand tile draws the mark, not the symbol";
    for (auto* s : {symbolStat, brandStat, compactStat}) {
        // The tiles have not been laid out yet, so their width is still 0 and the maximum gives
        // 160. The -1 leaves the height to the content.
        s->set_size_request(std::max(160, s->get_width()), -1);
        stats.append(*s);
    }
    sheet.append(stats);

    auto& badges = row(8);
    badges.append(*Gtk::make_managed<Badge>("Live", std::nullopt, Theme::adaptive(Theme::success),
                                            std::nullopt));
    badges.append(*Gtk::make_managed<Badge>("Deploying", "arrow.triangle.2.circlepath",
                                            Theme::adaptive(Theme::accent), std::nullopt));
    badges.append(*Gtk::make_managed<Badge>("Surface", "star.fill", Theme::adaptive(Theme::amber),
                                            Theme::adaptive(Theme::secondarySurface)));
    for (auto level : {RiskLevel::High, RiskLevel::Medium, RiskLevel::Low, RiskLevel::Clean}) {
        auto* badge = Gtk::make_managed<RiskBadge>(level);
        // The badge's text must be the raw value of its level, so a renamed raw value changes what
        // the user reads.
        EXPECT_EQ(badge->text(), Glib::ustring(std::string(rawValue(level))));
        EXPECT_TRUE(badge->hasSymbol());
        badges.append(*badge);
    }
    sheet.append(badges);

    auto& dots = row(12);
    auto* quiet =
        Gtk::make_managed<StatusDot>(Theme::adaptive(Theme::success), false, 8, std::nullopt);
    auto* live = Gtk::make_managed<StatusDot>(Theme::adaptive(Theme::warning), true, 8, "Building");
    // A dot made without a label has no tooltip, which gtkmm reports as an empty string. These
    // checks run before the sheet is shown and so cover what the constructor sets up.
    EXPECT_EQ(quiet->get_tooltip_text(), "");
    EXPECT_EQ(quiet->ringWidth(), 0);
    EXPECT_EQ(quiet->glowRadius(), 1);
    EXPECT_EQ(live->get_tooltip_text(), "Building");
    EXPECT_EQ(live->glowRadius(), 4);
    dots.append(*quiet);
    dots.append(*live);
    sheet.append(dots);

    auto* action = Gtk::make_managed<Gtk::Button>("See all");
    PrimaryButtonStyle{false, true}.apply(*action);
    // The header receives a managed button, so the test does not delete it.
    sheet.append(*Gtk::make_managed<SectionHeader>("Recent activity", "clock", action));
    sheet.append(*Gtk::make_managed<SectionHeader>("No symbol", std::nullopt));

    stage().show(sheet);
    ASSERT_TRUE(waitForEntrances(sheet));  // the stat tiles appear
    for (auto appearance : kAppearances) {
        stage().setAppearance(appearance);
        stage().render(sheet, "tiles-badges-headers");
    }
}

TEST_F(ComponentsTest, CompactStatTileShrinksALongValueBeforeTruncating) {
    StatTile tile("Model", "gpt", "cpu", Theme::adaptive(Theme::violet), std::nullopt, true,
                  std::nullopt);
    // The size request is a minimum only. Together with no expansion and start alignment it keeps
    // the tile from being stretched across the window, where a long value would have room and
    // never need to shrink.
    tile.set_size_request(200, -1);
    tile.set_hexpand(false);
    tile.set_halign(Gtk::Align::START);
    stage().show(tile);
    // The value fits itself to the width it got once the layout has settled.
    ASSERT_TRUE(test::waitForLayout(tile));
    EXPECT_DOUBLE_EQ(tile.valueScale(), 1) << "a short value keeps its size";
    tile.setValue("claude-sonnet-4-long");
    // The wait is repeated after each new value: the scale is fitted to the laid-out width, so
    // reading it straight after `setValue()` could give the scale of the previous text.
    ASSERT_TRUE(test::waitForLayout(tile));
    // The three values cover the whole range: the short one stays at 1, this one has to drop below
    // 1 but not under 0.7, and the last one has to land on the floor of 0.7.
    EXPECT_LT(tile.valueScale(), 1);
    EXPECT_GE(tile.valueScale(), 0.7);
    tile.setValue("an-extremely-long-model-identifier-that-cannot-fit-even-when-shrunk");
    ASSERT_TRUE(test::waitForLayout(tile));
    EXPECT_DOUBLE_EQ(tile.valueScale(), 0.7) << "never below 70 %; the ellipsis does the rest";
    for (auto appearance : kAppearances) {
        stage().setAppearance(appearance);
        stage().render(tile, "stat-tile-compact-long-value");
    }
}

TEST_F(ComponentsTest, StatTileValueUpdatesInPlace) {
    StatTile tile("Sites", "3", "globe", Theme::adaptive(Theme::accent), std::nullopt, false,
                  std::nullopt);
    stage().show(tile);
    // No wait is needed before the next line, because the tile returns the text it was given and
    // not something worked out in layout.
    tile.setValue("4");
    EXPECT_EQ(tile.value(), "4");
}

// ---- Buttons and fields -------------------------------------------------------------------

TEST_F(ComponentsTest, TheDesignStyleSheetsParseWithoutErrors) {
    auto provider = Gtk::CssProvider::create();
    std::vector<std::string> errors;
    // Connected before anything is loaded, since parsing errors are reported while the sheet is
    // being read.
    provider->signal_parsing_error().connect(
        [&](const Glib::RefPtr<const Gtk::CssSection>& section, const Glib::Error& error) {
            errors.push_back(section->to_string() + ": " + error.what());
        });
    for (const char* sheet : {"components.css", "cards.css"}) {
        provider->load_from_resource(std::string("/app/quorvane/Quorvane/design/") + sheet);
        // The streamed part is evaluated only when the check fails, that is, when the list has at
        // least one entry, so `front()` is never called on an empty list.
        EXPECT_TRUE(errors.empty()) << sheet << ": " << errors.front();
    }
}

// One look of a button: the state flags to force on it and whether it is sensitive. `name` becomes
// the button's tooltip.
struct ButtonStateCase {
    const char* name;
    GtkStateFlags flags;
    bool enabled;
};

// The position in this table is also the index of the button in its row, and the pixel checks use
// it directly: 0 is rest, 1 hover, 2 pressed, 3 focused, 4 disabled. A new state belongs at the
// end, or those checks look at the wrong button. The disabled case carries the hover flag as well,
// to show which of the two wins.
constexpr ButtonStateCase kButtonStates[] = {
    {"rest", GTK_STATE_FLAG_NORMAL, true},
    {"hover", GTK_STATE_FLAG_PRELIGHT, true},
    {"pressed", GtkStateFlags(GTK_STATE_FLAG_ACTIVE | GTK_STATE_FLAG_PRELIGHT), true},
    {"focused", GtkStateFlags(GTK_STATE_FLAG_FOCUSED | GTK_STATE_FLAG_FOCUS_VISIBLE), true},
    {"disabled", GTK_STATE_FLAG_PRELIGHT, false},
};

TEST_F(ComponentsTest, ButtonStylesInEveryState) {
    auto& sheet = column(12);
    std::vector<Gtk::Button*> prominent;
    std::vector<Gtk::Button*> soft;
    // Adds one row with a button for each state, all with the same style. A null `label` makes an
    // icon button, and a null `keep` means that the row is only drawn into the picture and no
    // pixel of it is checked.
    auto addRow = [&](auto&& style, const char* label, std::vector<Gtk::Button*>* keep) {
        auto& r = row(12);
        for (const auto& state : kButtonStates) {
            Gtk::Button* button = nullptr;
            if (label) {
                button = Gtk::make_managed<Gtk::Button>(label);
            } else {
                button = Gtk::make_managed<Gtk::Button>();
                button->set_icon_name("list-add-symbolic");
            }
            style.apply(*button);
            button->set_sensitive(state.enabled);
            button->set_tooltip_text(state.name);
            r.append(*button);
            // Kept in table order, so entry i of the list was built from `kButtonStates[i]`.
            if (keep) keep->push_back(button);
        }
        sheet.append(r);
    };
    addRow(PrimaryButtonStyle{true, false}, "Add Site", &prominent);
    addRow(PrimaryButtonStyle{false, false}, "Retry", &soft);
    addRow(PrimaryButtonStyle{true, true}, "Compact", nullptr);
    addRow(IconButtonStyle{28, 14}, nullptr, nullptr);
    addRow(DestructiveTextButtonStyle{}, "Remove", nullptr);

    auto& fields = row(12);
    std::vector<Gtk::Entry*> entries;
    // The index encodes two properties: odd entries get the focused look and the last two are
    // disabled. So 0 is plain, 1 focused, 2 disabled, and 3 disabled and focused at once.
    for (int i = 0; i < 4; ++i) {
        auto* entry = Gtk::make_managed<Gtk::Entry>();
        entry->set_text(i % 2 ? "focused" : "field");
        fieldChrome(*entry, i % 2 == 1);
        entry->set_sensitive(i < 2);
        entry->set_size_request(120, -1);
        // Keeps real keyboard focus away from the entries when the window is shown, so a focused
        // look can come only from the flag passed to `fieldChrome`.
        entry->set_can_focus(false);
        fields.append(*entry);
        entries.push_back(entry);
    }
    sheet.append(fields);

    stage().show(sheet);
    // The states are forced by hand, with no pointer or keyboard involved. Both kept rows were
    // filled from the same table, so one index serves the list and the table.
    for (auto* list : {&prominent, &soft}) {
        for (std::size_t i = 0; i < list->size(); ++i)
            setState(*(*list)[i], kButtonStates[i].flags);
    }

    const int m = 12;
    for (auto appearance : kAppearances) {
        stage().setAppearance(appearance);
        // The fill at a point just inside the left edge of the widget's border box.
        auto fillOf = [&](const Picture& picture, Gtk::Widget& w) {
            // The bounds are relative to the sheet, while the picture has `m` extra pixels around
            // it, so `m` is added to both coordinates. A button at (10, 20) with a height of 30 is
            // sampled at (12 + 15, 12 + 35) = (27, 47).
            graphene_rect_t bounds;
            EXPECT_TRUE(gtk_widget_compute_bounds(w.gobj(), GTK_WIDGET(sheet.gobj()), &bounds));
            return picture.at(m + static_cast<int>(bounds.origin.x + 5),
                              m + static_cast<int>(bounds.origin.y + bounds.size.height / 2));
        };
        auto colour = [&](ThemeToken t) { return Theme::resolve(t, appearance); };
        // Passes the current appearance on to `near`, so translucent tokens are blended over the
        // canvas that is really behind them.
        auto on = [&](Picture::Pixel p, ThemeToken t, int tolerance = 6) {
            return near(p, colour(t), tolerance, appearance);
        };
        // Tells `renderUntil` when the transitions have finished. The checks after the render
        // repeat the same conditions one by one, so a failure names the colour that is wrong. Keep
        // the two in step: a colour checked only below might be read from a frame in which it is
        // still changing.
        auto filled = [&](const Picture& p) {
            return on(fillOf(p, *prominent[0]), Theme::accentFill) &&
                   on(fillOf(p, *prominent[1]), Theme::accentHover) &&
                   on(fillOf(p, *prominent[2]), Theme::accentPressed, 10) &&
                   on(fillOf(p, *prominent[4]), Theme::secondarySurface) &&
                   fillOf(p, *soft[0]).r == fillOf(p, *soft[1]).r &&
                   fillOf(p, *soft[0]).g == fillOf(p, *soft[1]).g &&
                   on(fillOf(p, *entries[2]), Theme::secondarySurface) &&
                   on(fillOf(p, *entries[0]), Theme::elevatedSurface);
        };
        // Past the hover, selection and appearance transitions.
        const Picture picture = stage().renderUntil(sheet, "buttons-and-fields", filled, m);
        EXPECT_TRUE(on(fillOf(picture, *prominent[0]), Theme::accentFill));
        EXPECT_TRUE(on(fillOf(picture, *prominent[1]), Theme::accentHover));
        EXPECT_TRUE(on(fillOf(picture, *prominent[2]), Theme::accentPressed, 10));
        EXPECT_TRUE(on(fillOf(picture, *prominent[4]), Theme::secondarySurface))
            << "disabled wins over hover";
        // A soft button keeps its fill when hovered.
        EXPECT_EQ(fillOf(picture, *soft[0]).r, fillOf(picture, *soft[1]).r);
        EXPECT_EQ(fillOf(picture, *soft[0]).g, fillOf(picture, *soft[1]).g);
        EXPECT_TRUE(on(fillOf(picture, *entries[2]), Theme::secondarySurface));
        EXPECT_TRUE(on(fillOf(picture, *entries[0]), Theme::elevatedSurface));
    }
    // Entry 3 is the one that is both disabled and focused.
    EXPECT_TRUE(FocusRing::isFocused(*entries[3])) << "the ring follows the flag, even disabled";
}

TEST_F(ComponentsTest, PressScaleIsOffUnderReducedMotion) {
    Gtk::Button button("Go");
    // The style is applied once and the button is never shown. The CSS class must still follow the
    // setting both ways, so a button already styled reacts without being styled again.
    PrimaryButtonStyle{true, false}.apply(button);
    EXPECT_FALSE(button.has_css_class("qv-reduce-motion"));
    stage().setReduceMotion(true);
    EXPECT_TRUE(button.has_css_class("qv-reduce-motion"));
    stage().setReduceMotion(false);
    EXPECT_FALSE(button.has_css_class("qv-reduce-motion"));
}

// ---- State views, help, form rows ---------------------------------------------------------

TEST_F(ComponentsTest, EmptyStateVariants) {
    int pressed = 0;
    auto& sheet = row(0);
    auto* brand = Gtk::make_managed<EmptyStateView>(
        "globe", "No sites yet", "Connect a website to start editing it with the agent.",
        "Add a Site", [&] { ++pressed; }, true);
    // This view has a button title but no action, and the next one has an action but no title.
    // Both halves are needed before a button is created.
    auto* symbol = Gtk::make_managed<EmptyStateView>("clock", "No history", std::nullopt, "Refresh",
                                                     nullptr, false);
    auto* noTitle = Gtk::make_managed<EmptyStateView>(
        "tray.full", "Nothing staged", std::nullopt, std::nullopt, [] {}, false);
    EXPECT_TRUE(brand->showsBrandArt());
    // An assertion that ends the test, because the button is dereferenced further down.
    ASSERT_NE(brand->actionButton(), nullptr);
    EXPECT_EQ(symbol->actionButton(), nullptr) << "a title without an action shows no button";
    EXPECT_EQ(noTitle->actionButton(), nullptr) << "an action without a title shows no button";
    for (auto* v : {brand, symbol, noTitle}) {
        v->set_size_request(420, 420);
        sheet.append(*v);
    }
    stage().show(sheet);
    // Emits the signal directly instead of simulating a pointer. Handlers run inside the call, so
    // the counter can be read on the next line.
    g_signal_emit_by_name(brand->actionButton()->gobj(), "clicked");
    EXPECT_EQ(pressed, 1);
    ASSERT_TRUE(waitForEntrances(sheet));
    for (auto appearance : kAppearances) {
        stage().setAppearance(appearance);
        stage().render(sheet, "empty-states");
    }
}

TEST_F(ComponentsTest, ErrorStateWrapsItsMessage) {
    int retried = 0;
    ErrorStateView view(
        "Couldn't load commits",
        "The repository answered with an error. Check that the token still has access to it, "
        "then try again; nothing was changed on your side.",
        "Try Again", [&] { ++retried; });
    view.set_size_request(640, 360);
    stage().show(view);
    // The callback runs during the emission, so the count is final when the call returns.
    g_signal_emit_by_name(view.retryButton().gobj(), "clicked");
    EXPECT_EQ(retried, 1);
    for (auto appearance : kAppearances) {
        stage().setAppearance(appearance);
        stage().render(view, "error-state");
    }
}

TEST_F(ComponentsTest, HelpButtonOpensOnPressAndClosesOnlyOnDismissal) {
    HelpButton help({"Branch",
                     "The branch the agent commits to. Leave it empty to use the repository's "
                     "default branch.",
                     {{"About branches", "https://example.com/branches"},
                      {"Not a web page", "file:///etc/passwd"}}});
    auto& box = row();
    box.append(help);
    stage().show(box);
    EXPECT_FALSE(help.showing());
    g_signal_emit_by_name(help.gobj(), "clicked");
    // Opening is waited for rather than checked at once, since the popover need not be showing
    // when the signal returns.
    ASSERT_TRUE(test::waitFor([&] { return help.showing(); }, "the help popover"));
    EXPECT_TRUE(help.popover().get_visible());
    g_signal_emit_by_name(help.gobj(), "clicked");  // a second press leaves it open
    // A close the press set off would be shown by the popover's next frame.
    ASSERT_TRUE(test::waitForFrame(help.popover()));
    // Handles what that frame queued, so a close still waiting in the main loop would be noticed
    // by the next check.
    ComponentStage::pump();
    EXPECT_TRUE(help.showing());
    EXPECT_EQ(help.get_tooltip_text(), "Branch");

    auto* content = help.popover().get_child();
    // Stops the test if the popover has no child, because the loop below dereferences it.
    ASSERT_NE(content, nullptr);
    for (auto appearance : kAppearances) {
        stage().setAppearance(appearance);
        stage().render(*content, "help-popover");
        stage().render(help, "help-button");
    }
    // Closing can finish after this call returns, hence the wait on the next line instead of a
    // direct check.
    help.popover().popdown();
    EXPECT_TRUE(test::waitFor([&] { return !help.showing(); }, "the popover to close"));
}

TEST_F(ComponentsTest, FormRows) {
    auto& sheet = column(16);
    sheet.set_size_request(360, -1);
    // The entries are declared before the rows that hold them. Locals are destroyed in reverse
    // order, so each row goes before its entry.
    Gtk::Entry repo;
    repo.set_text("owner/site");
    fieldChrome(repo, false);
    // This row has both optional parts, a help topic and a footnote, and the other row has
    // neither. A header without a topic returns null for its help button.
    FormRow full("Repository", HelpTopic{"Repository", "Where the site's files live.", {}},
                 "Owner and name, as on the hosting service.", repo);
    Gtk::Entry branch;
    fieldChrome(branch, true);
    FormRow bare("Branch", std::nullopt, std::nullopt, branch);
    EXPECT_TRUE(full.hasFootnote());
    EXPECT_NE(full.header().help(), nullptr);
    EXPECT_FALSE(bare.hasFootnote());
    EXPECT_EQ(bare.header().help(), nullptr);
    sheet.append(full);
    sheet.append(bare);
    stage().show(sheet);
    for (auto appearance : kAppearances) {
        stage().setAppearance(appearance);
        stage().render(sheet, "form-rows");
    }
    // The rows are locals, but the managed sheet stays in the window until the fixture empties it.
    // Taking them out here keeps the sheet from holding widgets that are about to be destroyed.
    sheet.remove(full);
    sheet.remove(bare);
}

// ---- Agent activity indicators ------------------------------------------------------------

constexpr AgentState kAllStates[] = {AgentState::Idle,
                                     AgentState::Thinking,
                                     AgentState::Streaming,
                                     AgentState::RunningTool,
                                     AgentState::AwaitingApproval,
                                     AgentState::Committing,
                                     AgentState::Done,
                                     AgentState::Failed};

TEST_F(ComponentsTest, ProviderAvatarInEveryState) {
    // Both motion settings run in one test, and the setting is made before the avatars are built.
    // The sheet has a row for each provider and a column for each state.
    for (bool reduce : {false, true}) {
        stage().setReduceMotion(reduce);
        auto& sheet = column(16);
        std::vector<ProviderAvatar*> thinking;
        for (const char* provider : {"grok", "anthropic", ""}) {
            auto& r = row(20);
            for (auto state : kAllStates) {
                std::optional<std::string> id;
                // Tests the first character, so a string without characters leaves `id` unset and
                // the avatar is built without a provider.
                if (*provider) id = provider;
                auto* avatar = Gtk::make_managed<ProviderAvatar>(40, id, true, state);
                avatar->set_tooltip_text(std::string(rawValue(state)));
                // Only avatars in this state are expected to pulse, one from each provider row.
                if (state == AgentState::Thinking) thinking.push_back(avatar);
                r.append(*avatar);
            }
            sheet.append(r);
        }
        stage().show(sheet);
        // Shown and laid out, the thinking avatars pulse unless motion is reduced.
        EXPECT_TRUE(test::waitFor(
            [&] {
                return std::all_of(thinking.begin(), thinking.end(),
                                   [&](ProviderAvatar* a) { return a->pulsing() == !reduce; });
            },
            reduce ? "the avatars to stay still" : "the thinking avatars to pulse"));
        // Checked again one by one after the wait, so that a failure counts the avatars that are
        // wrong and not just the group.
        for (auto* avatar : thinking) EXPECT_EQ(avatar->pulsing(), !reduce);
        for (auto appearance : kAppearances) {
            stage().setAppearance(appearance);
            stage().render(sheet, reduce ? "agent-avatars-reduced-motion" : "agent-avatars", 20);
        }
        // Empties the window before the second pass builds its own sheet. The pointers in
        // `thinking` must not be used after this line, as the sheet that owned the avatars is gone
        // from the window.
        stage().removeContent();
    }
}

TEST_F(ComponentsTest, ProviderAvatarFollowsStateChanges) {
    // Starts inactive, so the tool state below can show its orbit without pulsing. Layers are read
    // straight after a state change, while the start of the pulse is waited for.
    ProviderAvatar avatar(40, std::string("openai"), false, AgentState::Idle);
    stage().show(avatar);
    EXPECT_EQ(avatar.layers().ring, ProviderAvatarLayers::Ring::None);
    avatar.setState(AgentState::RunningTool);
    EXPECT_TRUE(avatar.layers().orbit);
    EXPECT_FALSE(avatar.pulsing()) << "only the active avatar pulses";
    avatar.setActive(true);
    avatar.setState(AgentState::Thinking);
    EXPECT_TRUE(test::waitFor([&] { return avatar.pulsing(); }, "the active avatar to pulse"));
    // Leaving the thinking state must stop the pulse at once, so no wait comes before the check.
    avatar.setState(AgentState::Done);
    EXPECT_FALSE(avatar.pulsing());
    EXPECT_EQ(avatar.layers().ring, ProviderAvatarLayers::Ring::Done);
}

TEST_F(ComponentsTest, StreamingCaretBlinksUnlessMotionIsReduced) {
    auto& box = row();
    auto* caret = Gtk::make_managed<StreamingCaret>();
    auto* text = Gtk::make_managed<Gtk::Label>("Streaming reply");
    box.append(*text);
    box.append(*caret);
    stage().show(box);
    EXPECT_TRUE(caret->animating());
    stage().setReduceMotion(true);
    EXPECT_FALSE(caret->animating());
    // With the blink off, the caret rests at a fixed opacity. Rendering only after this point
    // keeps the saved pictures from depending on the phase of the blink.
    EXPECT_DOUBLE_EQ(caret->opacity(), 0.7);
    for (auto appearance : kAppearances) {
        stage().setAppearance(appearance);
        stage().render(box, "streaming-caret");
    }
}

TEST_F(ComponentsTest, ActivityBorderCrossFadesIntoTheSweep) {
    auto& sheet = column(16);
    std::vector<std::unique_ptr<Gtk::Label>> panes;
    // Declared after `panes`, so the borders are destroyed before the labels they wrap. The three
    // cover the idle, the focused, and the focused and active border.
    std::vector<std::unique_ptr<ActivityBorder>> borders;
    for (int i = 0; i < 3; ++i) {
        panes.push_back(std::make_unique<Gtk::Label>("Ask the agent about this site"));
        panes.back()->set_size_request(320, 44);
        borders.push_back(std::make_unique<ActivityBorder>(*panes.back(), 12));
        sheet.append(*borders.back());
    }
    borders[1]->setFocused(true);
    stage().show(sheet);
    borders[2]->setFocused(true);
    borders[2]->setActive(true);
    // The sweep is on as soon as the border is active, but its strength still has to fade from 0
    // to 1, which the next wait covers.
    EXPECT_TRUE(borders[2]->sweeping());
    EXPECT_TRUE(
        test::waitFor([&] { return borders[2]->sweepAmount() == 1; }, "the sweep to fade in"));
    EXPECT_DOUBLE_EQ(borders[2]->sweepAmount(), 1);
    EXPECT_FALSE(borders[0]->sweeping());
    for (auto appearance : kAppearances) {
        stage().setAppearance(appearance);
        stage().render(sheet, "activity-border");
    }
    // The third border is still active here, so the sweep stops because of the motion setting and
    // not because its work has ended.
    stage().setReduceMotion(true);
    EXPECT_FALSE(borders[2]->sweeping()) << "a still outline under reduced motion";
    for (auto appearance : kAppearances) {
        stage().setAppearance(appearance);
        stage().render(sheet, "activity-border-reduced-motion");
    }
    borders[2]->setActive(false);
    // The outline has to fade back to nothing under reduced motion too.
    EXPECT_TRUE(
        test::waitFor([&] { return borders[2]->sweepAmount() == 0; }, "the sweep to fade out"));
    EXPECT_DOUBLE_EQ(borders[2]->sweepAmount(), 0);
    // The sheet is managed and goes with the window's content; take the borders out first.
    for (auto& b : borders) sheet.remove(*b);
    // Called while the labels and borders still exist, instead of leaving it to the fixture, which
    // runs after they are destroyed.
    stage().removeContent();
}

// The outline is worked out once per size: a pane that grows gets it at its new edges, and a
// new appearance recolours it. The still tint under reduced motion keeps the colours from turning.
TEST_F(ComponentsTest, ActivityBorderFollowsItsSizeAndAppearance) {
    stage().setReduceMotion(true);
    Gtk::Label pane("Ask the agent about this site");
    pane.set_size_request(200, 40);
    ActivityBorder border(pane, 12);
    stage().show(border);
    border.setActive(true);
    ASSERT_TRUE(test::waitFor([&] { return border.sweepAmount() == 1; }, "the outline to show"));
    // The line fills the fourth pixel in from each edge.
    auto lineAt = [](const Picture& p, int x, int y, Appearance appearance) {
        // The tolerance of 2 is tighter than the default 6, so the line's colour has to match
        // almost exactly.
        return near(p.at(x, y), Theme::resolve(Theme::Activity::staticTint, appearance), 2);
    };
    // A margin of 0 makes picture coordinates equal to the widget's own, so `width - 4` is the
    // fourth pixel from the right edge.
    Picture small = stage().render(border, "activity-border-small", 0);
    EXPECT_TRUE(lineAt(small, small.width - 4, small.height / 2, Appearance::Light));

    pane.set_size_request(300, 60);
    // The expected 306 is the pane's new width of 300 plus the 6 pixels that the border adds.
    // Rendering before this would still show the old size.
    ASSERT_TRUE(test::waitFor([&] { return border.get_width() == 306; }, "the pane to grow"));
    Picture large = stage().render(border, "activity-border-large", 0);
    EXPECT_TRUE(lineAt(large, large.width - 4, large.height / 2, Appearance::Light));
    EXPECT_TRUE(lineAt(large, large.width / 2, large.height - 4, Appearance::Light));
    // Looks in the large picture at the column where the right-hand line of the small one was.
    // That column now lies inside the pane, so an outline kept from the old size would show up
    // here.
    EXPECT_FALSE(lineAt(large, small.width - 4, large.height / 2, Appearance::Light))
        << "no outline left where the old edge was";

    stage().setAppearance(Appearance::Dark);
    // Reuses the name of the light picture; the appearance is part of the file name, so that file
    // is not overwritten.
    Picture dark = stage().render(border, "activity-border-large", 0);
    EXPECT_TRUE(lineAt(dark, dark.width - 4, dark.height / 2, Appearance::Dark));
    stage().removeContent();
}

// ---- Untrusted text -----------------------------------------------------------------------

TEST_F(ComponentsTest, TextIsShownAsPlainTextNeverMarkup) {
    // Holds tags, a bare ampersand and an underscore. Read as markup, the tags would vanish or the
    // text would be rejected, and read as a mnemonic, the underscore would be dropped. In each
    // case the laid-out text would no longer equal this string.
    const std::string hostile = "<b>Site</b> & <span foreground='red'>x</span> _Save";
    auto& sheet = column();
    sheet.append(*Gtk::make_managed<Badge>(hostile, std::nullopt, Theme::adaptive(Theme::accent),
                                           std::nullopt));
    sheet.append(*Gtk::make_managed<StatTile>(
        hostile, hostile, "globe", Theme::adaptive(Theme::accent), std::nullopt, false, hostile));
    sheet.append(*Gtk::make_managed<SectionHeader>(hostile, std::nullopt));
    sheet.append(*Gtk::make_managed<EmptyStateView>(
        "globe", hostile, hostile, hostile, [] {}, false));
    sheet.append(*Gtk::make_managed<ErrorStateView>(hostile, hostile, hostile, [] {}));
    sheet.append(*Gtk::make_managed<FieldHeader>(hostile, std::nullopt));
    auto* help =
        Gtk::make_managed<HelpButton>(HelpTopic{hostile, hostile, {{hostile, "https://a.b"}}});
    sheet.append(*help);
    // The dot draws no label, so its text is not part of the count below and is checked through
    // the tooltip.
    auto* dot = Gtk::make_managed<StatusDot>(Theme::adaptive(Theme::accent), false, 8, hostile);
    sheet.append(*dot);
    stage().show(sheet);

    // The help popover is the help button's child, so its texts are among these.
    const auto texts = test::laidOutTexts(sheet);
    // Counts only texts equal to the whole string, so a label that lost a single character is
    // missing from the total.
    const auto count = std::count(texts.begin(), texts.end(), hostile);
    // Badge 1, stat tile 3, header 1, empty state 3, error state 3, field header 1, help 3.
    EXPECT_EQ(count, 15);
    // Tooltips are not labels in the tree, so the two widgets that use one are checked separately.
    EXPECT_EQ(dot->get_tooltip_text(), Glib::ustring(hostile));
    EXPECT_EQ(help->get_tooltip_text(), Glib::ustring(hostile));
}

}  // namespace
}  // namespace qv
