#pragma once

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>

#include "DesignSystem/Components/Badge.h"
#include "DesignSystem/Components/CommandCard.h"
#include "DesignSystem/Components/SectionHeader.h"

namespace qv {

// A titled card of a settings page: the title with an optional count badge, the card holding the
// section's rows, and an optional footnote under the card.
class SettingsSection : public Gtk::Box {
public:
    explicit SettingsSection(std::string title, std::optional<std::size_t> count = std::nullopt,
                             std::optional<std::string> footnote = std::nullopt);
    ~SettingsSection() override;

    // The card's column; rows go here, 12 apart.
    Gtk::Box& card() { return content_; }
    // Only for a section made with a count.
    void setCount(std::size_t count);
    // The badge's text; empty for a section without a count.
    Glib::ustring countText() const { return badge_ ? badge_->text() : Glib::ustring(); }
    Glib::ustring title() const { return header_->title(); }

private:
    Gtk::Box accessory_{Gtk::Orientation::HORIZONTAL};
    std::unique_ptr<Badge> badge_;
    std::unique_ptr<SectionHeader> header_;
    Gtk::Box content_{Gtk::Orientation::VERTICAL, 12};
    std::unique_ptr<CommandCard> card_;
};

// A hairline across a card between two rows.
class SettingsRowDivider : public Gtk::Separator {
public:
    SettingsRowDivider();
};

}  // namespace qv
