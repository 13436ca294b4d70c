#pragma once

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>

#include "DesignSystem/Components/TintedSymbol.h"

namespace qv {

// A section title with an optional leading symbol and trailing accessory (for example a button).
class SectionHeader : public Gtk::Box {
public:
    // The accessory, when given, is owned by the caller or managed by GTK.
    SectionHeader(std::string title, std::optional<std::string> systemImage,
                  Gtk::Widget* accessory = nullptr);

    Glib::ustring title() const { return title_.get_text(); }

private:
    std::unique_ptr<TintedSymbol> symbol_;
    Gtk::Label title_;
    Gtk::Box spacer_;
};

}  // namespace qv
