/*
 * Builds one Gio action per table command outside the focused window scope, and each activation
 * adds the name and argument to `ran` instead of doing the command's work. The constructor sorts
 * the actions into two groups by scope and also keeps them by name. A test attaches the groups
 * with insertInto, may change a state with setState, and then reads `ran`. The handlers write into
 * this object, so it has to outlive the widgets that can activate them.
 */
#pragma once

#include <giomm/simpleaction.h>
#include <giomm/simpleactiongroup.h>
#include <glibmm/variant.h>
#include <gtkmm/widget.h>

#include <map>
#include <string>
#include <vector>

#include "Controllers/Shell/Commands.h"

namespace qv::test {

// The table's window and application commands, recording what is run instead of running it,
// for widgets to name without a window behind them. The stateful ones hold a state of their
// type: the first destination, and the preview shown.
class RecordedCommands {
public:
    RecordedCommands()
        : group(Gio::SimpleActionGroup::create()), appGroup(Gio::SimpleActionGroup::create()) {
        for (const auto& spec : commands::all()) {
            // Such a command gets no action in either group, and setState throws for its name.
            if (spec.scope == commands::Scope::FocusedWindow) continue;
            const std::string name(spec.name);
            auto action = make(name, spec);
            // With a handler connected, GIO no longer changes a stateful action's state on
            // activation, so the state stays put until setState.
            action->signal_activate().connect(
                [this, name = spec.name](const Glib::VariantBase& value) {
                    ran.push_back({name, argumentOf(value)});
                });
            (spec.scope == commands::Scope::App ? appGroup : group)->add_action(action);
            actions[name] = action;
        }
    }
    // A copy would share the actions, whose handlers would still write into the first object's
    // `ran`.
    RecordedCommands(const RecordedCommands&) = delete;
    RecordedCommands& operator=(const RecordedCommands&) = delete;

    // Both groups under their prefixes, for `widget` and what it holds.
    void insertInto(Gtk::Widget& widget) {
        widget.insert_action_group("win", group);
        widget.insert_action_group("app", appGroup);
    }

    void setState(std::string_view name, const Glib::VariantBase& state) {
        // The new state must have the type the action was made with; `at` throws std::out_of_range
        // for an unknown name.
        actions.at(std::string(name))->set_state(state);
    }

    Glib::RefPtr<Gio::SimpleActionGroup> group;
    Glib::RefPtr<Gio::SimpleActionGroup> appGroup;
    std::map<std::string, Glib::RefPtr<Gio::SimpleAction>> actions;
    std::vector<commands::Invocation> ran;

private:
    static Glib::RefPtr<Gio::SimpleAction> make(const std::string& name,
                                                const commands::CommandSpec& spec) {
        switch (spec.param) {
            case commands::Param::Text:
                return spec.stateful ? Gio::SimpleAction::create(
                                           name, Glib::VARIANT_TYPE_STRING,
                                           Glib::Variant<Glib::ustring>::create(
                                               std::string(title(kAllDestinations.front()))))
                                     : Gio::SimpleAction::create(name, Glib::VARIANT_TYPE_STRING);
            case commands::Param::Bool:
                return spec.stateful ? Gio::SimpleAction::create(name, Glib::VARIANT_TYPE_BOOL,
                                                                 Glib::Variant<bool>::create(true))
                                     : Gio::SimpleAction::create(name, Glib::VARIANT_TYPE_BOOL);
            case commands::Param::None:
                return spec.stateful ? Gio::SimpleAction::create_bool(name, true)
                                     : Gio::SimpleAction::create(name);
        }
        return Gio::SimpleAction::create(name);
    }

    // Activating an action without a parameter hands over an empty variant, which falls through to
    // the empty argument. The type is checked before each cast, since cast_dynamic throws on a
    // mismatch.
    static commands::Argument argumentOf(const Glib::VariantBase& value) {
        if (value && value.is_of_type(Glib::VARIANT_TYPE_STRING)) {
            return std::string(
                Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get());
        }
        if (value && value.is_of_type(Glib::VARIANT_TYPE_BOOL)) {
            return Glib::VariantBase::cast_dynamic<Glib::Variant<bool>>(value).get();
        }
        return {};
    }
};

}  // namespace qv::test
