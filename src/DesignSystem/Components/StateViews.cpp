/*
 * Builds the centred placeholder views for empty and failed content. Both constructors install the
 * styles, get a column from stackLayout() and append artwork, title, message and button to it from
 * top to bottom. Callbacks are kept as members and called from the button's click handler. Helper
 * widgets made with make_managed belong to their parents, while the view keeps the ones it holds
 * as members.
 */
#include "DesignSystem/Components/StateViews.h"

#include "DesignSystem/CardStyle.h"
#include "DesignSystem/Components/BrandIllustration.h"
#include "DesignSystem/Components/ButtonStyles.h"
#include "DesignSystem/Components/Clamp.h"
#include "DesignSystem/Components/Decorative.h"
#include "DesignSystem/Components/DrawingSupport.h"
#include "DesignSystem/Components/Labels.h"
#include "DesignSystem/Components/LivingTabMark.h"
#include "DesignSystem/Components/TintedSymbol.h"

namespace qv {
namespace {

constexpr AdaptiveColor kWhite{Color::rgb(0xFFFFFF), Color::rgb(0xFFFFFF)};

// The round accent badge over the artwork's corner, drawn 6 right and 6 down of its place
// without moving anything else.
class SymbolBadge : public Gtk::Box {
public:
    // Colours are resolved at each draw, so the observer only needs to queue a redraw.
    explicit SymbolBadge(const std::string& systemImage)
        : glyph_(systemImage, 16, kWhite), observer_([this] { queue_draw(); }) {
        set_size_request(34, 34);
        set_halign(Gtk::Align::END);
        set_valign(Gtk::Align::END);
        set_can_target(false);
        glyph_.set_hexpand(true);
        // The glyph expands to centre itself in the badge. Expansion passes up to parents unless
        // they set their own value, so this explicit false stops it here.
        set_hexpand(false);
        append(glyph_);
    }

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override {
        GtkSnapshot* s = snapshot->gobj();
        const auto appearance = drawing::currentAppearance();
        const graphene_point_t offset = drawing::point(6.f, 6.f);
        gtk_snapshot_save(s);
        // Only the drawing moves; the allocation stays in the corner. Over a 132 x 108 frame the
        // badge is allocated from (98, 74) to (132, 108) and painted from (104, 80) to (138, 114).
        gtk_snapshot_translate(s, &offset);
        const Rect circle{0, 0, double(get_width()), double(get_height())};
        const double r = circle.width / 2;
        // Shadows go first so that the disc covers their inner part; the inside border then lies
        // on the disc's edge.
        for (const ShadowLayer& layer : CardStyle::elevation(false)) {
            drawing::outsetShadow(s, circle, r, Theme::resolve(layer.color, appearance),
                                  layer.offsetX, layer.offsetY, layer.radius);
        }
        drawing::fillRounded(s, circle, r, Theme::resolve(Theme::accent, appearance));
        drawing::strokeRoundedInside(s, circle, r, 2,
                                     Theme::resolve(Theme::elevatedSurface, appearance));
        // The child is drawn before the restore, so the glyph shifts together with its circle.
        Gtk::Box::snapshot_vfunc(snapshot);
        gtk_snapshot_restore(s);
    }

private:
    TintedSymbol glyph_;
    AppearanceObserver observer_;
};

// Centred text that wraps even inside one long word.
LabelStyle centredText(std::vector<const char*> classes) {
    return {.classes = std::move(classes),
            .wrap = Pango::WrapMode::WORD_CHAR,
            .justify = Gtk::Justification::CENTER};
}

// The view takes all the space it is given and centres its stack in it.
Gtk::Box& stackLayout(Gtk::Box& view) {
    // The view and the column both expand, and centring the column vertically then splits the
    // spare height above and below it. The column is managed, so the returned reference is good as
    // long as it stays in the view.
    view.set_hexpand(true);
    view.set_vexpand(true);
    auto* stack = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 12);
    stack->set_hexpand(true);
    stack->set_vexpand(true);
    stack->set_valign(Gtk::Align::CENTER);
    stack->set_margin(32);
    view.append(*stack);
    return *stack;
}

}  // namespace

EmptyStateView::EmptyStateView(std::string systemImage, std::string title,
                               std::optional<std::string> message,
                               std::optional<std::string> actionTitle, std::function<void()> action,
                               bool useBrandArt)
    : Gtk::Box(Gtk::Orientation::VERTICAL), action_(std::move(action)) {
    installComponentStyles();
    Gtk::Box& stack = stackLayout(*this);

    auto* art = a11y::decorative(Gtk::make_managed<Gtk::Overlay>());
    art->set_halign(Gtk::Align::CENTER);
    // Leaves room for the badge, which is painted 6 below the artwork's bottom edge.
    art->set_margin_bottom(8);
    if (useBrandArt) {
        illustration_ = std::make_unique<BrandIllustration>(132);
        art->set_child(*illustration_);
    } else {
        // A gradient-filled symbol needs masking that this toolkit version lacks; the symbol
        // takes the gradient's leading colour.
        auto* frame = Gtk::make_managed<Gtk::Box>();
        frame->set_size_request(132, 108);
        auto* glyph =
            Gtk::make_managed<TintedSymbol>(systemImage, 44, Theme::adaptive(Theme::accent));
        glyph->set_hexpand(true);
        // As in SymbolBadge, this keeps the glyph's expansion from reaching the overlay and the
        // column.
        frame->set_hexpand(false);
        frame->append(*glyph);
        art->set_child(*frame);
    }
    art->add_overlay(*Gtk::make_managed<SymbolBadge>(systemImage));
    stack.append(*art);

    stack.append(label(title, centredText({"qv-title3"})));

    // Presence decides, not content: an empty string still adds a label and its spacing.
    if (message) {
        auto& text = label(*message, centredText({"qv-callout", "qv-text-secondary"}));
        stack.append(clampWidth(text, 360));
    }

    // A title without a callback, or a callback without a title, gives no button, and button_
    // stays null.
    if (actionTitle && action_) {
        button_ = std::make_unique<Gtk::Button>();
        button_->set_label(*actionTitle);
        // The button creates its own label from the text, so that label has to be found before
        // markup and mnemonics can be turned off. A title such as "Save_as <new>" then appears
        // letter for letter.
        if (auto* label = dynamic_cast<Gtk::Label*>(button_->get_child())) {
            label->set_use_markup(false);
            label->set_use_underline(false);
        }
        PrimaryButtonStyle{true, false}.apply(*button_);
        button_->set_halign(Gtk::Align::CENTER);
        button_->set_margin_top(8);
        button_->signal_clicked().connect([this] {
            if (action_) action_();
        });
        stack.append(*button_);
    }
}

EmptyStateView::~EmptyStateView() = default;

// Unlike the empty view, this one shows its button in every case; with an empty retry callback a
// click does nothing.
ErrorStateView::ErrorStateView(std::string title, std::string message, std::string retryTitle,
                               std::function<void()> retry)
    : Gtk::Box(Gtk::Orientation::VERTICAL), retry_(std::move(retry)) {
    installComponentStyles();
    Gtk::Box& stack = stackLayout(*this);
    mark_ = std::make_unique<LivingTabMark>(58, LivingTabMark::Style::Monochrome, false);
    stack.append(*mark_);

    stack.append(label(title, centredText({"qv-title3", "qv-text-primary"})));

    auto& text = label(message, centredText({"qv-callout", "qv-text-secondary"}));
    stack.append(clampWidth(text, 420));

    button_.set_label(retryTitle);
    // The local name hides the label() helper only inside this block, so the helper stays usable
    // in the rest of the constructor.
    if (auto* label = dynamic_cast<Gtk::Label*>(button_.get_child())) {
        label->set_use_markup(false);
        label->set_use_underline(false);
    }
    PrimaryButtonStyle{false, false}.apply(button_);
    button_.set_halign(Gtk::Align::CENTER);
    button_.signal_clicked().connect([this] {
        if (retry_) retry_();
    });
    stack.append(button_);
}

ErrorStateView::~ErrorStateView() = default;

}  // namespace qv
