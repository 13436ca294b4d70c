#include "Views/Shell/ShellActions.h"

namespace qv::shell_actions {

std::optional<Invocation> invocationFor(const CommandPaletteModel::Action& action) {
    using Command = CommandPaletteModel::Command;
    auto text = [](std::string value) {
        return Glib::Variant<Glib::ustring>::create(Glib::ustring(std::move(value)));
    };
    switch (action.command) {
        case Command::SwitchSite:
            if (!action.site) return std::nullopt;
            return Invocation{kSwitchSite, text(action.site->str())};
        case Command::GoTo:
        case Command::Preview:
            if (!action.destination) return std::nullopt;
            return Invocation{kGoTo, text(std::string(title(*action.destination)))};
        case Command::NewChat:
            return Invocation{kNewChatInAgent, std::nullopt};
        case Command::Debug:
            return Invocation{kDebug, std::nullopt};
        case Command::AddSite:
            return Invocation{kAddSite, std::nullopt};
        case Command::Settings:
            return Invocation{kSettings, std::nullopt};
        case Command::VSCode:
            return Invocation{kOpenInVSCode, std::nullopt};
    }
    return std::nullopt;
}

void activate(const Glib::RefPtr<Gio::ActionGroup>& group, const std::optional<Invocation>& what) {
    if (!group || !what || !group->has_action(what->name)) return;
    if (what->target) {
        group->activate_action(what->name, *what->target);
    } else {
        group->activate_action(what->name);
    }
}

}  // namespace qv::shell_actions
