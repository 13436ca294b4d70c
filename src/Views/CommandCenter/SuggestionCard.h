#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <string>

#include "DesignSystem/Components/TintedSymbol.h"

namespace qv {

// A ready-made request for the agent: a violet symbol and a one-line title in a capsule, all one
// button. Emits `signal_clicked()`.
class SuggestionCard : public Gtk::Button {
public:
    SuggestionCard(const std::string& title, const std::string& icon);

    Glib::ustring title() const { return title_.get_text(); }

private:
    Gtk::Box row_{Gtk::Orientation::HORIZONTAL, 8};
    Gtk::Box symbolTile_;
    TintedSymbol symbol_;
    Gtk::Label title_;
};

}  // namespace qv
