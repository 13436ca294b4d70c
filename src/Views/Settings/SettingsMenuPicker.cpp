#include "Views/Settings/SettingsMenuPicker.h"

#include "Views/Settings/SettingsStyle.h"

namespace qv {

SettingsMenuPicker::SettingsMenuPicker(const std::string& accessibleName) {
    add_css_class("qv-settings-picker");
    set_hexpand(true);
    group_ = Gio::SimpleActionGroup::create();
    action_ = Gio::SimpleAction::create_radio_string("choose", "");
    action_->signal_activate().connect(sigc::track_obj(
        [this](const Glib::VariantBase& parameter) {
            const auto value =
                Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter).get();
            select(value);
            chosen_.emit(selected_);
        },
        *this));
    group_->add_action(action_);
    insert_action_group("picker", group_);
    SettingsStyle::setAccessibleLabel(*this, accessibleName);
}

void SettingsMenuPicker::setChoices(std::vector<Choice> choices, const std::string& selected) {
    choices_ = std::move(choices);
    auto menu = Gio::Menu::create();
    for (const Choice& choice : choices_) {
        auto item = Gio::MenuItem::create(choice.label, "");
        item->set_action_and_target("picker.choose",
                                    Glib::Variant<Glib::ustring>::create(choice.value));
        menu->append_item(item);
    }
    set_menu_model(menu);
    select(selected);
}

void SettingsMenuPicker::select(const std::string& value) {
    selected_ = value;
    action_->set_state(Glib::Variant<Glib::ustring>::create(value));
    showSelected();
}

void SettingsMenuPicker::choose(const std::string& value) {
    action_->activate(Glib::Variant<Glib::ustring>::create(value));
}

void SettingsMenuPicker::showSelected() {
    std::string text = selected_;
    for (const Choice& choice : choices_) {
        if (choice.value == selected_) text = choice.label;
    }
    // The button's own label takes the text as plain text, never as markup.
    set_label(text);
}

}  // namespace qv
