/*
 * Places a wrapping title beside a switch, with an optional detail text below. The switch holds
 * the on/off state itself; its changes are passed on through the toggled signal, except those made
 * by setActive().
 */
#include "Views/Settings/SettingsToggleRow.h"

#include "DesignSystem/Components/Accessible.h"
#include "Views/Settings/SettingsStyle.h"

namespace qv {

SettingsToggleRow::SettingsToggleRow(std::string title, std::optional<std::string> detail)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 4) {
    add_css_class("qv-settings-toggle-row");
    title_.set_use_markup(false);
    title_.set_text(title);
    title_.set_xalign(0);
    title_.set_wrap(true);
    title_.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    title_.set_hexpand(true);
    title_.add_css_class("qv-text-primary");
    title_.add_css_class("qv-type-body");
    row_.append(title_);
    switch_.set_valign(Gtk::Align::CENTER);
    switch_.add_css_class("qv-settings-switch");
    // The visible title is a separate label, so the switch gets the same text as its own
    // accessible name.
    a11y::setLabel(switch_, title);
    row_.append(switch_);
    append(row_);
    if (detail) {
        detail_ = std::make_unique<Gtk::Label>();
        detail_->set_use_markup(false);
        detail_->set_text(*detail);
        detail_->set_xalign(0);
        detail_->set_wrap(true);
        detail_->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
        detail_->add_css_class("qv-text-secondary");
        detail_->add_css_class("qv-type-footnote");
        append(*detail_);
    }
    // The property's change signal fires for changes made in code as well as by the user, so the
    // connection is kept for setActive() to block.
    handler_ = switch_.property_active().signal_changed().connect(
        [this] { toggled_.emit(switch_.get_active()); });
}

// Blocks only this row's own handler, and only around the change; anything else connected to the
// switch still hears of it. A value already shown returns early.
void SettingsToggleRow::setActive(bool on) {
    if (switch_.get_active() == on) return;
    handler_.block();
    switch_.set_active(on);
    handler_.unblock();
}

// Only the switch is disabled; the title and detail keep their look, and setActive() still works.
void SettingsToggleRow::setEnabled(bool enabled) { switch_.set_sensitive(enabled); }

}  // namespace qv
