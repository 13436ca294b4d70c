#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <memory>
#include <string>

#include "DesignSystem/Components/CommandCard.h"
#include "DesignSystem/Theme.h"

namespace qv {

class IconTile;

// A quick action: a tinted symbol over a title and a subtitle, all on a card that is one button.
// Emits `signal_clicked()`.
class ActionCard : public Gtk::Button {
public:
    ActionCard(const std::string& title, const std::string& subtitle,
               const std::string& systemImage, ThemeToken tint);
    ~ActionCard() override;

    Glib::ustring title() const { return title_.get_text(); }

private:
    Gtk::Box content_{Gtk::Orientation::VERTICAL, 12};
    std::unique_ptr<IconTile> icon_;
    Gtk::Box texts_{Gtk::Orientation::VERTICAL, 2};
    Gtk::Label title_;
    Gtk::Label subtitle_;
    CommandCard card_{content_, 16};
};

}  // namespace qv
