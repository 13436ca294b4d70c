/*
 * Stacks a section's header, its card and an optional footnote in one vertical box. The count
 * badge lives in a small accessory box handed to the header, so setCount() can swap the badge
 * later without rebuilding the header.
 */
#include "Views/Settings/SettingsSection.h"

#include <string>

#include "DesignSystem/Components/Labels.h"

namespace qv {

SettingsSection::SettingsSection(std::string title, std::optional<std::size_t> count,
                                 std::optional<std::string> footnote)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 8) {
    add_css_class("qv-settings-section");
    set_hexpand(true);
    header_ = std::make_unique<SectionHeader>(std::move(title), std::nullopt,
                                              count ? &accessory_ : nullptr);
    append(*header_);
    // Tests whether a count was given, not its value: a count of 0 still gets a badge reading "0".
    if (count) setCount(*count);

    content_.set_hexpand(true);
    card_ = std::make_unique<CommandCard>(content_, 16);
    card_->set_hexpand(true);
    append(*card_);

    if (footnote) {
        Gtk::Label& line =
            textLabel(*footnote, {"qv-footnote", "qv-text-tertiary", "qv-type-footnote"},
                      Pango::WrapMode::WORD_CHAR);
        line.set_margin_start(2);
        line.set_margin_end(2);
        append(line);
    }
}

SettingsSection::~SettingsSection() = default;

void SettingsSection::setCount(std::size_t count) {
    // An unchanged count keeps its badge: with "3" showing, setCount(3) returns here, while
    // setCount(4) takes the old badge out of the box and builds a new one.
    if (badge_ && badge_->text().raw() == std::to_string(count)) return;
    if (badge_) accessory_.remove(*badge_);
    badge_ = std::make_unique<Badge>(std::to_string(count), std::nullopt,
                                     Theme::adaptive(Theme::secondaryText), std::nullopt);
    accessory_.append(*badge_);
}

SettingsRowDivider::SettingsRowDivider() : Gtk::Separator(Gtk::Orientation::HORIZONTAL) {
    add_css_class("qv-settings-divider");
}

}  // namespace qv
