/*
 * Lays out one settings line as a box with an optional symbol before a wrapping label. The
 * constructor sets up what depends on the kind and then uses set(), which can be called again to
 * replace text, tint and symbol together.
 */
#include "Views/Settings/SettingsLineView.h"

#include "Views/Settings/SettingsStyle.h"

namespace qv {

SettingsLineView::SettingsLineView(Kind kind, const SettingsLine& line)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 6) {
    add_css_class(kind == Kind::Status ? "qv-settings-status" : "qv-settings-note");
    label_.set_use_markup(false);
    label_.set_xalign(0);
    label_.set_wrap(true);
    label_.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    label_.set_hexpand(true);
    label_.set_valign(Gtk::Align::BASELINE);
    label_.add_css_class(kind == Kind::Status ? "qv-type-label" : "qv-type-footnote");
    append(label_);
    set(line);
}

void SettingsLineView::set(const SettingsLine& line) {
    line_ = line;
    label_.set_text(line.text);
    settings_style::setTint(label_, line.tint);
    // The symbol is rebuilt on each call, not updated. The old one leaves the box before it is
    // destroyed, and a line without a symbol leaves just the label.
    if (symbol_) {
        remove(*symbol_);
        symbol_.reset();
    }
    if (line.symbol) {
        symbol_ = std::make_unique<TintedSymbol>(*line.symbol, 11, Theme::adaptive(line.tint));
        symbol_->set_valign(Gtk::Align::START);
        symbol_->set_margin_top(2);
        prepend(*symbol_);
    }
}

}  // namespace qv
