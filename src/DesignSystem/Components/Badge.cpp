/*
 * Draws a status word, with an optional symbol before it, over a capsule filled behind both. The
 * constructor builds the children and applyTint() colours the label through Pango attributes. The
 * appearance observer repeats the tinting and queues a redraw, and snapshot_vfunc() resolves the
 * capsule's colour anew for each drawing.
 */
#include "DesignSystem/Components/Badge.h"

#include "DesignSystem/Components/ButtonStyles.h"

namespace qv {

// observer_ is declared after label_, so the label already exists whenever the callback can run.
Badge::Badge(std::string text, std::optional<std::string> systemImage, AdaptiveColor tint,
             std::optional<AdaptiveColor> surface)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 4), tint_(tint), surface_(surface), observer_([this] {
          applyTint();
          queue_draw();
      }) {
    installComponentStyles();
    add_css_class("qv-badge");
    set_halign(Gtk::Align::START);
    set_valign(Gtk::Align::CENTER);
    if (systemImage) {
        symbol_ = std::make_unique<TintedSymbol>(*systemImage, 9.5, tint_);
        symbol_->set_margin_start(7);
        append(*symbol_);
    }
    // The capsule's padding (7 at the sides, 3 above and below) sits on the children, so the
    // capsule drawn over the whole box includes it.
    label_.set_use_markup(false);
    label_.set_text(text);
    label_.add_css_class("qv-badge-text");
    label_.add_css_class("qv-type-label");
    // With a symbol, the symbol carries the left padding and the box's spacing of 4 separates the
    // two.
    label_.set_margin_start(symbol_ ? 0 : 7);
    label_.set_margin_end(7);
    label_.set_margin_top(3);
    label_.set_margin_bottom(3);
    append(label_);
    applyTint();
}

void Badge::applyTint() {
    const Color color = drawing::resolve(tint_);
    // A fresh list replaces the label's previous one, so no colour from the last appearance
    // lingers.
    auto attrs = Pango::AttrList();
    // Pango channels have 16 bits: multiplying by 257 maps 0 to 0 and 255 to 65535 exactly.
    auto fg = Pango::Attribute::create_attr_foreground(static_cast<guint16>(color.red * 257),
                                                       static_cast<guint16>(color.green * 257),
                                                       static_cast<guint16>(color.blue * 257));
    attrs.insert(fg);
    if (color.alpha < 1) {
        auto alpha = Pango::Attribute::create_attr_foreground_alpha(
            static_cast<guint16>(color.alpha * 65535));
        attrs.insert(alpha);
    }
    label_.set_attributes(attrs);
}

void Badge::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    const Rect capsule{0, 0, double(get_width()), double(get_height())};
    // Half the height rounds the ends fully: a badge 20 high gets a radius of 10.
    const double radius = capsule.height / 2;
    if (surface_) {
        drawing::fillRounded(snapshot->gobj(), capsule, radius, drawing::resolve(*surface_));
    } else {
        drawing::fillRounded(snapshot->gobj(), capsule, radius, drawing::resolve(tint_), 0.10);
    }
    // The children are drawn last, or the capsule would cover them.
    Gtk::Box::snapshot_vfunc(snapshot);
}

// Passes no surface, so the capsule takes its colour from the grade's tint.
RiskBadge::RiskBadge(RiskLevel level)
    : Badge(std::string(rawValue(level)), std::string(symbolName(level)),
            Theme::adaptive(riskTint(level)), std::nullopt),
      level_(level) {}

}  // namespace qv
