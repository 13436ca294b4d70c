/*
 * Turns a list of choices into radio menu items that share one string action, whose state is the
 * checked id. A click activates the action with the item's id and runs through choose, setCurrent
 * and refreshLabel. Only choose emits the chosen signal, so setChoices and setCurrent show a value
 * without announcing it.
 */
#include "Views/Shared/ChoiceMenuButton.h"

#include <giomm/menu.h>

namespace qv {

namespace {
constexpr const char* kGroup = "choice";
}

ChoiceMenuButton::ChoiceMenuButton(std::string title, std::optional<std::string> symbol,
                                   std::string actionName)
    : ToolbarMenu(std::move(title), "", std::move(symbol)), actionName_(std::move(actionName)) {
    add_css_class("qv-choice-menu");
    group_ = Gio::SimpleActionGroup::create();
    action_ = Gio::SimpleAction::create_radio_string(actionName_, "");
    // With a handler connected, GSimpleAction does not set its own state on activation; setCurrent
    // has to move the check mark.
    action_->signal_activate().connect([this](const Glib::VariantBase& parameter) {
        if (!parameter.gobj()) return;
        const auto id = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter);
        choose(id.get());
    });
    group_->add_action(action_);
    insert_action_group(kGroup, group_);
    refreshLabel();
}

ChoiceMenuButton::~ChoiceMenuButton() = default;

void ChoiceMenuButton::setChoices(std::vector<Choice> choices, const std::string& current,
                                  const std::string& placeholder) {
    placeholder_ = placeholder;
    // An equal list keeps the menu as it is, while the placeholder and current id are applied
    // either way.
    if (choices != choices_) {
        choices_ = std::move(choices);
        auto menu = Gio::Menu::create();
        for (const Choice& choice : choices_) {
            auto item = Gio::MenuItem::create(menuLabel(choice.label), "");
            item->set_action_and_target(std::string(kGroup) + "." + actionName_,
                                        Glib::Variant<Glib::ustring>::create(choice.id));
            menu->append_item(item);
        }
        set_menu_model(menu);
    }
    setCurrent(current);
}

void ChoiceMenuButton::setCurrent(const std::string& id) {
    current_ = id;
    action_->set_state(Glib::Variant<Glib::ustring>::create(id));
    refreshLabel();
}

void ChoiceMenuButton::choose(const std::string& id) {
    const bool changed = id != current_;
    // Done before the signal, so that listeners already read the new id from current().
    setCurrent(id);
    if (changed) chosen_.emit(id);
}

void ChoiceMenuButton::refreshLabel() {
    // An id that matches no choice leaves the placeholder; if two choices share an id, the last
    // one gives the label.
    std::string shown = placeholder_;
    for (const Choice& choice : choices_) {
        if (choice.id == current_) shown = choice.label;
    }
    if (shown != value()) setValue(shown);
}

}  // namespace qv
