#pragma once

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>

#include "DesignSystem/BrandMarkID.h"
#include "DesignSystem/Components/DrawingSupport.h"

namespace qv {

// A figure with its label on a card, under a symbol or provider mark. The value and caption are
// shown verbatim as plain text.
class StatTile : public Gtk::Box {
public:
    StatTile(std::string title, std::string value, std::string systemImage, AdaptiveColor tint,
             std::optional<BrandMarkID> brandID, bool compact, std::optional<std::string> caption);
    ~StatTile() override;

    void setValue(const std::string& value);
    Glib::ustring value() const { return value_.get_text(); }
    // The icon row's tile: an IconTile, or the brand mark's tile.
    Gtk::Widget& iconTile() { return *icon_; }
    int textLineCount() const { return caption_ ? 3 : 2; }

private:
    std::unique_ptr<Gtk::Widget> icon_;
    Gtk::Box iconRow_{Gtk::Orientation::HORIZONTAL};
    Gtk::Box text_{Gtk::Orientation::VERTICAL, 2};
    Gtk::Label value_;
    Gtk::Label title_;
    std::unique_ptr<Gtk::Label> caption_;
};

}  // namespace qv
