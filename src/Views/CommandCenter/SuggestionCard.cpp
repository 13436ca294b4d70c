/*
 * Sets a symbol in a fixed tile beside a one-line title and makes the row the button's child. A
 * title too long for the row ends in an ellipsis, while the accessible label keeps the full text.
 */
#include "Views/CommandCenter/SuggestionCard.h"
#include "DesignSystem/Components/Accessible.h"

#include <gtk/gtk.h>

namespace qv {

SuggestionCard::SuggestionCard(const std::string& title, const std::string& icon)
    : symbol_(icon, 15, Theme::adaptive(Theme::violet)) {
    add_css_class("qv-cc-card-button");
    set_hexpand(true);

    symbolTile_.add_css_class("qv-cc-suggestion-symbol");
    symbolTile_.set_size_request(32, 32);
    symbol_.set_halign(Gtk::Align::CENTER);
    symbol_.set_valign(Gtk::Align::CENTER);
    // Expanding gives the symbol the tile's whole width to centre in. The flag would also pass up
    // to the tile, which is why the tile's own is set to false below.
    symbol_.set_hexpand(true);
    symbolTile_.append(symbol_);
    // The symbol centres itself inside; the tile keeps its 32 points.
    symbolTile_.set_hexpand(false);
    symbolTile_.set_valign(Gtk::Align::CENTER);

    title_.set_text(title);
    title_.set_xalign(0);
    title_.set_single_line_mode(true);
    title_.set_ellipsize(Pango::EllipsizeMode::END);
    title_.set_hexpand(true);
    title_.add_css_class("qv-cc-suggestion-title");

    row_.add_css_class("qv-cc-suggestion");
    row_.append(symbolTile_);
    row_.append(title_);
    set_child(row_);

    a11y::setLabel(*this, title);
}

}  // namespace qv
