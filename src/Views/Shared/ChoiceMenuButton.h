#pragma once

#include <giomm/simpleaction.h>
#include <giomm/simpleactiongroup.h>
#include <sigc++/signal.h>

#include <optional>
#include <string>
#include <vector>

#include "Views/Shared/ToolbarMenu.h"

namespace qv {

// A picker: the command row's menu control whose menu lists the choices as radio items of one
// stateful action, the current one checked. Menu items, unlike a drop-down's rows, can be
// clicked and read as checked by assistive tools. The control shows the current choice's label;
// its accessible name is "TITLE: CHOICE". Choice labels are plain text.
class ChoiceMenuButton : public ToolbarMenu {
public:
    struct Choice {
        std::string id;
        std::string label;
        bool operator==(const Choice&) const = default;
    };

    // `actionName` must be unique among the pickers of one window part ("sort", "site").
    ChoiceMenuButton(std::string title, std::optional<std::string> symbol, std::string actionName);
    ~ChoiceMenuButton() override;

    // `current` may name no choice: then nothing is checked and the control shows `placeholder`.
    void setChoices(std::vector<Choice> choices, const std::string& current,
                    const std::string& placeholder = "");
    void setCurrent(const std::string& id);
    const std::string& current() const { return current_; }
    const std::vector<Choice>& choices() const { return choices_; }
    std::string shownLabel() const { return value(); }

    // What the menu's item does when clicked.
    void choose(const std::string& id);

    sigc::signal<void(const std::string&)>& signalChosen() { return chosen_; }

private:
    void refreshLabel();

    std::string actionName_;
    std::string current_;
    std::string placeholder_;
    std::vector<Choice> choices_;
    Glib::RefPtr<Gio::SimpleActionGroup> group_;
    Glib::RefPtr<Gio::SimpleAction> action_;
    sigc::signal<void(const std::string&)> chosen_;
};

}  // namespace qv
