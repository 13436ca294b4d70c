/*
 * Lays out a heading row: optional symbol, title, stretching spacer, optional accessory.
 */
#include "DesignSystem/Components/SectionHeader.h"

#include "DesignSystem/Components/ButtonStyles.h"

namespace qv {

SectionHeader::SectionHeader(std::string title, std::optional<std::string> systemImage,
                             Gtk::Widget* accessory)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 8) {
    installComponentStyles();
    add_css_class("qv-section-header");
    if (systemImage) {
        symbol_ =
            std::make_unique<TintedSymbol>(*systemImage, 12, Theme::adaptive(Theme::secondaryText));
        append(*symbol_);
    }
    // The title is shown literally, so characters such as < or & need no escaping.
    title_.set_use_markup(false);
    title_.set_text(title);
    title_.set_xalign(0);
    title_.add_css_class("qv-section-title");
    title_.add_css_class("qv-text-primary");
    title_.add_css_class("qv-type-heading");
    append(title_);
    // Taking up the free width pushes the accessory to the far end of the row.
    spacer_.set_hexpand(true);
    append(spacer_);
    if (accessory) append(*accessory);
}

}  // namespace qv
