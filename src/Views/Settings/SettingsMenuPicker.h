#pragma once

#include <giomm.h>
#include <gtkmm.h>

#include <string>
#include <vector>

namespace qv {

// A pop-up picker: a menu button showing the current choice over a menu whose items carry a
// radio mark. Each item can be clicked by assistive tools and reports whether it is checked.
class SettingsMenuPicker : public Gtk::MenuButton {
public:
    struct Choice {
        std::string label;
        std::string value;
    };

    explicit SettingsMenuPicker(const std::string& accessibleName);

    // Replaces the items and shows `selected` (an item's value, or a value no item has, which
    // leaves every item unmarked and shows the value itself). No signal fires.
    void setChoices(std::vector<Choice> choices, const std::string& selected);
    // Shows `value` as the current choice; no signal fires.
    void select(const std::string& value);
    const std::string& selected() const { return selected_; }
    const std::vector<Choice>& choices() const { return choices_; }
    // Activates the item as a click on it would.
    void choose(const std::string& value);

    // The user picked an item.
    sigc::signal<void(const std::string&)>& signalChosen() { return chosen_; }

private:
    void showSelected();

    Glib::RefPtr<Gio::SimpleActionGroup> group_;
    Glib::RefPtr<Gio::SimpleAction> action_;
    std::vector<Choice> choices_;
    std::string selected_;
    Gtk::Box content_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Label label_;
    sigc::signal<void(const std::string&)> chosen_;
};

}  // namespace qv
