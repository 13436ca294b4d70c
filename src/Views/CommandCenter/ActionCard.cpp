/*
 * Fills a card in its constructor with an icon tile, a title and a subtitle, and hands the same
 * two texts to assistive technology.
 */
#include "Views/CommandCenter/ActionCard.h"

#include <gtk/gtk.h>

#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/IconTile.h"

namespace qv {

ActionCard::ActionCard(const std::string& title, const std::string& subtitle,
                       const std::string& systemImage, ThemeToken tint)
    : icon_(
          std::make_unique<IconTile>(systemImage, Theme::adaptive(tint), std::nullopt, 38, false)) {
    add_css_class("qv-cc-card-button");
    set_hexpand(true);
    icon_->set_halign(Gtk::Align::START);
    content_.append(*icon_);

    // Narrow columns shorten the texts rather than widen the grid.
    title_.set_text(title);
    title_.set_xalign(0);
    title_.set_ellipsize(Pango::EllipsizeMode::END);
    title_.add_css_class("qv-cc-action-title");
    subtitle_.set_text(subtitle);
    subtitle_.set_xalign(0);
    subtitle_.set_ellipsize(Pango::EllipsizeMode::END);
    subtitle_.add_css_class("qv-cc-caption");
    subtitle_.add_css_class("qv-text-secondary");
    texts_.append(title_);
    texts_.append(subtitle_);
    content_.append(texts_);
    content_.set_hexpand(true);
    set_child(card_);

    // The full strings are given here, so they can be read out whole even where the labels are cut
    // short.
    a11y::setLabel(*this, title);
    a11y::setDescription(*this, subtitle);
}

// Defined where IconTile is fully declared, as deleting it through the unique_ptr requires.
ActionCard::~ActionCard() = default;

}  // namespace qv
