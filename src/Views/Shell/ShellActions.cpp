/*
 * Describes shell actions as a name with an optional target, and activates them on an action
 * group. Palette choices pass through invocationFor, whose empty result activate accepts and
 * ignores, so callers can chain the two unchecked.
 */
#include "Views/Shell/ShellActions.h"

namespace qv::shell_actions {

namespace {

Glib::VariantBase text(std::string value) {
    return Glib::Variant<Glib::ustring>::create(Glib::ustring(std::move(value)));
}

}  // namespace

Invocation command(std::string name) { return Invocation{std::move(name), std::nullopt}; }

Invocation command(std::string name, Glib::VariantBase target) {
    return Invocation{std::move(name), std::move(target)};
}

// The destination travels as its title text, so whatever handles the action must match that same
// string.
Invocation goTo(Destination destination) {
    return command(kGoTo, text(std::string(title(destination))));
}

Invocation switchSite(const Uuid& site) { return command(kSwitchSite, text(site.str())); }

std::optional<Invocation> invocationFor(const CommandPaletteModel::Action& action) {
    using Command = CommandPaletteModel::Command;
    switch (action.command) {
        case Command::SwitchSite:
            if (!action.site) return std::nullopt;
            return switchSite(*action.site);
        // Preview goes the same way as GoTo, so it too needs a destination and yields nothing
        // without one.
        case Command::GoTo:
        case Command::Preview:
            if (!action.destination) return std::nullopt;
            return goTo(*action.destination);
        case Command::NewChat:
            return command(kNewChatInAgent);
        case Command::Debug:
            return command(kDebug);
        case Command::AddSite:
            return command(kAddSite);
        case Command::Settings:
            return command(kSettings);
        case Command::VSCode:
            return command(kOpenInVSCode);
    }
    return std::nullopt;
}

void activate(const Glib::RefPtr<Gio::ActionGroup>& group, const std::optional<Invocation>& what) {
    if (!group || !what || !group->has_action(what->name)) return;
    // An action without a parameter must be activated without one, hence the two calls: kSettings
    // has no target, while a site switch passes the site's id as a string.
    if (what->target) {
        group->activate_action(what->name, *what->target);
    } else {
        group->activate_action(what->name);
    }
}

}  // namespace qv::shell_actions
