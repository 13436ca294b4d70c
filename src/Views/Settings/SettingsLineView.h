#pragma once

#include <gtkmm.h>

#include <memory>

#include "Controllers/Settings/SettingsLine.h"
#include "DesignSystem/Components/TintedSymbol.h"

namespace qv {

// A settings status line (semibold, always with its symbol) or note (regular, symbol optional):
// the symbol and the wrapping text, both in the line's tint. The text is shown as it stands.
class SettingsLineView : public Gtk::Box {
public:
    enum class Kind { Status, Note };

    SettingsLineView(Kind kind, const SettingsLine& line);

    void set(const SettingsLine& line);
    const SettingsLine& line() const { return line_; }
    Glib::ustring text() const { return label_.get_text(); }
    bool hasSymbol() const { return symbol_ != nullptr; }

private:
    SettingsLine line_;
    std::unique_ptr<TintedSymbol> symbol_;
    Gtk::Label label_;
};

}  // namespace qv
