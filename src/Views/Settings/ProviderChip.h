#pragma once

#include <gtkmm.h>

#include <memory>

#include "Models/ProviderInfo.h"

namespace qv {

// One provider of the catalogue as a selectable chip: its mark (or symbol) and its name. The
// chosen chip is filled with the accent and reported as selected.
class ProviderChip : public Gtk::Button {
public:
    explicit ProviderChip(ProviderInfo provider);

    const ProviderInfo& provider() const { return provider_; }
    bool selected() const { return selected_; }
    Gtk::Label& nameLabel() { return name_; }
    void setSelected(bool selected);

private:
    void showMark();

    ProviderInfo provider_;
    bool selected_ = false;
    Gtk::Box content_{Gtk::Orientation::HORIZONTAL, 8};
    Gtk::Box markSlot_;
    Gtk::Label name_;
};

}  // namespace qv
