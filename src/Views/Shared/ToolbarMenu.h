#pragma once

#include <giomm/menumodel.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>

#include <optional>
#include <string>
#include <string_view>

namespace qv {

// A pull-down of the command row that shows what it sets and the current choice, over a menu
// model the caller builds (radio items of a stateful action, so assistive tools read "checked").
class ToolbarMenu : public Gtk::MenuButton {
public:
    ToolbarMenu(std::string title, std::string value, std::optional<std::string> systemImage);

    void setValue(const std::string& value);
    const std::string& value() const { return value_; }

    // Menu item labels read underscores as mnemonics; outside text (site names) doubles them.
    static std::string menuLabel(std::string_view text);

private:
    std::string title_;
    std::string value_;
    Gtk::Box content_{Gtk::Orientation::HORIZONTAL, 7};
    Gtk::Label valueLabel_;
};

}  // namespace qv
