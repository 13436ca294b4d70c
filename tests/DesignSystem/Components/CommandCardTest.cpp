/*
 * Tests CommandCard and cardElevation at three levels: the size a card asks for, the CSS classes
 * that mark its elevation, and the pixels it draws. The drawing test puts three cards in one
 * frame, switches the application's colour scheme, waits through a RenderProbe until the cards
 * show it, and then compares sampled points with colours computed from the theme.
 */
#include "DesignSystem/Components/CommandCard.h"

#include <adwaita.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "DesignSystem/CardStyle.h"
#include "DesignSystem/Components/RenderProbe.h"
#include "DesignSystem/Components/ThemeCssProvider.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

// The box is managed, so the container it is put in takes over its lifetime.
Gtk::Box* fixedContent(int width, int height) {
    auto* box = Gtk::make_managed<Gtk::Box>();
    box->set_size_request(width, height);
    return box;
}

// Asks for the natural width without a constraint, then for the natural height at that width,
// which is the order a height-for-width layout uses.
std::pair<int, int> measured(Gtk::Widget& widget) {
    int minimum = 0, natural = 0, minimumBaseline = 0, naturalBaseline = 0;
    widget.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, minimumBaseline,
                   naturalBaseline);
    int width = natural;
    widget.measure(Gtk::Orientation::VERTICAL, width, minimum, natural, minimumBaseline,
                   naturalBaseline);
    return {width, natural};
}

Color over(Color top, Color bottom) {
    auto mix = [&](int a, int b) {
        return static_cast<std::uint8_t>(std::lround(top.alpha * a + (1 - top.alpha) * b));
    };
    return Color{mix(top.red, bottom.red), mix(top.green, bottom.green), mix(top.blue, bottom.blue),
                 1.0};
}

TEST(CommandCard, OuterSizeIsThePaddedContentWithoutTheBorder) {
    struct Case {
        int padding;
        std::pair<int, int> size;
    };
    // Padding counts twice along each axis and the border adds nothing: 100 + 2 * 16 = 132 and 60
    // + 2 * 16 = 92.
    for (Case c : {Case{16, {132, 92}}, Case{8, {116, 76}}, Case{0, {100, 60}}}) {
        CommandCard card(*fixedContent(100, 60), c.padding);
        EXPECT_EQ(measured(card), c.size) << "padding " << c.padding;
    }
    // The content's own margins stay and the padding adds to them.
    auto* content = fixedContent(100, 60);
    // The start margin adds to one side only: 100 + 4 + 2 * 16 = 136. After setPadding(0) it must
    // still be there, giving 104, so changing the padding may not overwrite the content's margins.
    content->set_margin_start(4);
    CommandCard card(*content, 16);
    EXPECT_EQ(measured(card), (std::pair{136, 92}));
    card.setPadding(0);
    EXPECT_EQ(measured(card), (std::pair{104, 60}));
}

TEST(CommandCard, ElevationClasses) {
    CommandCard card(*fixedContent(10, 10));
    EXPECT_TRUE(card.has_css_class("qv-card"));
    EXPECT_FALSE(card.isRaised());
    card.setRaised(true);
    EXPECT_TRUE(card.isRaised());
    // For a card, cardElevation changes the card's own raised state and does not add the class
    // that gives plain widgets a shadow.
    cardElevation(card, false);
    EXPECT_FALSE(card.isRaised());
    EXPECT_FALSE(card.has_css_class("qv-elevation")) << "a card has its shadow already";

    Gtk::Box plain;
    cardElevation(plain, true);
    EXPECT_TRUE(plain.has_css_class("qv-elevation"));
    EXPECT_TRUE(plain.has_css_class("qv-raised"));
    cardElevation(plain, false);
    // Lowering a plain widget takes off the raised class but leaves the elevation class in place.
    EXPECT_TRUE(plain.has_css_class("qv-elevation"));
    EXPECT_FALSE(plain.has_css_class("qv-raised"));
}

// Renders a resting, a raised and an unpadded card in both appearances
// (design-samples/cards-*.png) and checks the surface and the inner border.
TEST(CommandCard, DrawsSurfaceAndInnerBorderInBothAppearances) {
    ThemeCssProvider::install();
    auto rules = Gtk::CssProvider::create();
    rules->load_from_data(".qv-sample-canvas { background-color: @qv_canvas; }");
    Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), rules,
                                                GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

    Gtk::Box row(Gtk::Orientation::HORIZONTAL, 40);
    row.add_css_class("qv-sample-canvas");
    auto* resting = Gtk::make_managed<CommandCard>(*Gtk::make_managed<Gtk::Label>("Resting card"));
    auto* raised = Gtk::make_managed<CommandCard>(*Gtk::make_managed<Gtk::Label>("Raised card"));
    raised->setRaised(true);
    // Without padding the content reaches the card's edge, so the sampled points fall within the
    // content's area and the border must still show there.
    auto* bare = Gtk::make_managed<CommandCard>(*fixedContent(60, 40), 0);
    for (CommandCard* card : {resting, raised, bare}) {
        // Centring keeps a card at its own height instead of stretching it to the tallest in the
        // row.
        card->set_valign(Gtk::Align::CENTER);
        row.append(*card);
    }
    Gtk::Box frame;
    frame.add_css_class("qv-sample-canvas");
    row.set_margin(40);
    frame.append(row);
    test::RenderProbe probe(frame);

    for (Appearance appearance : {Appearance::Light, Appearance::Dark}) {
        bool dark = appearance == Appearance::Dark;
        adw_style_manager_set_color_scheme(
            adw_style_manager_get_default(),
            dark ? ADW_COLOR_SCHEME_FORCE_DARK : ADW_COLOR_SCHEME_FORCE_LIGHT);
        Color surface = Theme::resolve(CardStyle::surface, appearance);
        // The border colour may be translucent, so the expected pixel is the border laid over the
        // card's surface.
        Color border = over(Theme::resolve(CardStyle::border, appearance), surface);
        // Bounds are computed anew on each attempt, because the layout may still change between
        // frames.
        auto cardsShowTheAppearance = [&] {
            for (CommandCard* card : {resting, raised, bare}) {
                graphene_rect_t b;
                if (!gtk_widget_compute_bounds(card->gobj(), GTK_WIDGET(frame.gobj()), &b)) {
                    return false;
                }
                int left = static_cast<int>(b.origin.x);
                int middle = static_cast<int>(b.origin.y + b.size.height / 2);
                // The first pixel column lies on the border and the column three further in lies
                // past it. Sampling at half height keeps clear of the rounded corners.
                if (!test::near(probe.pixelAt(left, middle), border) ||
                    !test::near(probe.pixelAt(left + 3, middle), surface)) {
                    return false;
                }
            }
            return true;
        };
        // A scheme change reaches the pixels some frames later, so the picture is saved and
        // checked only once the cards match.
        ASSERT_NE(probe.renderUntil(frame, cardsShowTheAppearance), nullptr);
        probe.save(dark ? "cards-dark" : "cards-light");

        for (CommandCard* card : {resting, raised, bare}) {
            graphene_rect_t b;
            ASSERT_TRUE(gtk_widget_compute_bounds(card->gobj(), GTK_WIDGET(frame.gobj()), &b));
            int left = static_cast<int>(b.origin.x);
            int middle = static_cast<int>(b.origin.y + b.size.height / 2);
            test::Pixel edge = probe.pixelAt(left, middle);
            test::Pixel inside = probe.pixelAt(left + 3, middle);
            EXPECT_TRUE(test::near(edge, border))
                << (dark ? "dark" : "light") << " border " << test::describe(edge) << " expected "
                << border.description();
            EXPECT_TRUE(test::near(inside, surface))
                << (dark ? "dark" : "light") << " surface " << test::describe(inside)
                << " expected " << surface.description();
        }
    }
    // The colour scheme and the provider outlive this test's widgets, so the scheme is forced back
    // to light and the sample rule is removed.
    adw_style_manager_set_color_scheme(adw_style_manager_get_default(),
                                       ADW_COLOR_SCHEME_FORCE_LIGHT);
    Gtk::StyleContext::remove_provider_for_display(Gdk::Display::get_default(), rules);
}

}  // namespace
}  // namespace qv
