/*
 * Draws a button with a provider's mark and name, and switches its look when it is selected. The
 * constructor lays out the parts and ends in setSelected(), which sets the style class, the
 * accessible state and, through showMark(), the icon.
 */
#include "Views/Settings/ProviderChip.h"

#include "DesignSystem/BrandMarkID.h"
#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/BrandMarkView.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "Views/Settings/SettingsStyle.h"

namespace qv {

ProviderChip::ProviderChip(ProviderInfo provider) : provider_(std::move(provider)) {
    add_css_class("qv-provider-chip");
    set_hexpand(true);
    markSlot_.set_size_request(16, 16);
    markSlot_.set_valign(Gtk::Align::CENTER);
    content_.append(markSlot_);
    name_.set_use_markup(false);
    name_.set_text(provider_.displayName);
    name_.set_xalign(0);
    // A name longer than its third of the row wraps rather than losing its end; its width
    // follows the column, never widening the window.
    name_.set_wrap(true);
    name_.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    name_.set_width_chars(1);
    name_.set_max_width_chars(1);
    name_.set_hexpand(true);
    name_.add_css_class("qv-type-subheading");
    content_.append(name_);
    set_child(content_);
    a11y::setLabel(*this, provider_.displayName);
    // The flag is already false, but this call is what draws the first mark and reports the
    // initial accessible state.
    setSelected(false);
}

void ProviderChip::setSelected(bool selected) {
    selected_ = selected;
    if (selected) {
        add_css_class("qv-selected");
    } else {
        remove_css_class("qv-selected");
    }
    settings_style::setAccessibleSelected(*this, selected);
    // A brand mark gets its colour when it is created, so a change of selection means building it
    // again.
    showMark();
}

void ProviderChip::showMark() {
    while (Gtk::Widget* child = markSlot_.get_first_child()) markSlot_.remove(*child);
    if (auto mark = brandMarkIDFrom(provider_.id)) {
        const ThemeToken fill = selected_ ? Theme::textInverse : Theme::textPrimary;
        markSlot_.append(*Gtk::make_managed<BrandMarkView>(*mark, Theme::adaptive(fill), 16));
    } else {
        // Providers without a brand mark fall back to a symbol of size 13, requested at 16 by 16
        // so that names line up across chips.
        auto* image = SymbolIcon::image(provider_.icon, 13);
        image->set_size_request(16, 16);
        markSlot_.append(*image);
    }
}

}  // namespace qv
