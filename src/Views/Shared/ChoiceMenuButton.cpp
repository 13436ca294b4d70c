#include "Views/Shared/ChoiceMenuButton.h"

#include <giomm/menu.h>
#include <gtk/gtk.h>

#include "DesignSystem/Components/SymbolIcon.h"

namespace qv {

namespace {
constexpr const char* kGroup = "choice";
}

ChoiceMenuButton::ChoiceMenuButton(std::string title, std::optional<std::string> symbol,
                                   std::string actionName)
    : title_(std::move(title)),
      actionName_(std::move(actionName)),
      content_(Gtk::Orientation::HORIZONTAL, 7) {
    add_css_class("qv-choice-menu");
    set_tooltip_text(title_);
    group_ = Gio::SimpleActionGroup::create();
    action_ = Gio::SimpleAction::create_radio_string(actionName_, "");
    action_->signal_activate().connect([this](const Glib::VariantBase& parameter) {
        if (!parameter.gobj()) return;
        const auto id = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter);
        choose(id.get());
    });
    group_->add_action(action_);
    insert_action_group(kGroup, group_);

    if (symbol) {
        auto* image = SymbolIcon::image(*symbol, 13);
        image->add_css_class("qv-choice-menu-symbol");
        content_.append(*image);
    }
    value_.set_ellipsize(Pango::EllipsizeMode::END);
    value_.set_single_line_mode(true);
    value_.add_css_class("qv-choice-menu-value");
    content_.append(value_);
    auto* chevron = SymbolIcon::image("chevron.down", 10);
    chevron->add_css_class("qv-choice-menu-chevron");
    content_.append(*chevron);
    set_child(content_);
    refreshLabel();
}

ChoiceMenuButton::~ChoiceMenuButton() = default;

void ChoiceMenuButton::setChoices(std::vector<Choice> choices, const std::string& current,
                                  const std::string& placeholder) {
    placeholder_ = placeholder;
    if (choices != choices_) {
        choices_ = std::move(choices);
        auto menu = Gio::Menu::create();
        for (const Choice& choice : choices_) {
            auto item = Gio::MenuItem::create(choice.label, "");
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
    setCurrent(id);
    if (changed) chosen_.emit(id);
}

void ChoiceMenuButton::refreshLabel() {
    std::string shown = placeholder_;
    for (const Choice& choice : choices_) {
        if (choice.id == current_) shown = choice.label;
    }
    value_.set_text(shown);
    const std::string name = title_ + ": " + shown;
    gtk_accessible_update_property(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   name.c_str(), -1);
}

}  // namespace qv
