#pragma once

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>

#include "DesignSystem/BrandMarkID.h"
#include "DesignSystem/Components/CommandCard.h"
#include "DesignSystem/Components/DrawingSupport.h"
#include "DesignSystem/Components/QVAppear.h"

namespace qv {

// A figure with its label on a card, under a symbol or provider mark; it fades in when first
// shown. The value and caption are shown verbatim as plain text.
class StatTile : public Gtk::Box {
public:
    StatTile(std::string title, std::string value, std::string systemImage, AdaptiveColor tint,
             std::optional<BrandMarkID> brandID, bool compact, std::optional<std::string> caption);
    ~StatTile() override;

    void setValue(const std::string& value);
    Glib::ustring value() const { return value_->get_text(); }
    // The compact figure's font scale: below 1 while a long value is shrunk to fit.
    double valueScale() const;
    // The icon row's tile: an IconTile, or the brand mark's tile.
    Gtk::Widget& iconTile() { return *icon_; }
    bool hasCaption() const { return caption_ != nullptr; }
    QVAppear& appear() { return appear_; }

private:
    Gtk::Box content_{Gtk::Orientation::VERTICAL, 12};
    std::unique_ptr<Gtk::Widget> icon_;
    Gtk::Box iconRow_{Gtk::Orientation::HORIZONTAL};
    Gtk::Box text_{Gtk::Orientation::VERTICAL, 2};
    std::unique_ptr<Gtk::Label> value_;
    Gtk::Label title_;
    std::unique_ptr<Gtk::Label> caption_;
    CommandCard card_{content_, 16};
    QVAppear appear_{card_, 0};
};

}  // namespace qv
