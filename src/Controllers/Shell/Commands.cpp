#include "Controllers/Shell/Commands.h"

#include <array>

namespace qv::commands {

namespace {

constexpr std::array kCommands{
    CommandSpec{Scope::Window, kShowCommandCenter, Param::None, ""},
    CommandSpec{Scope::Window, kShowSites, Param::None, ""},
    CommandSpec{Scope::Window, kShowAgent, Param::None, ""},
    CommandSpec{Scope::Window, kShowPreview, Param::None, ""},
    CommandSpec{Scope::Window, kShowHistory, Param::None, ""},
    CommandSpec{Scope::Window, kSwitchSite, Param::Text, ""},
    CommandSpec{Scope::Window, kNewChat, Param::None, "<Control>n"},
    CommandSpec{Scope::Window, kNewChatInAgent, Param::None, ""},
    CommandSpec{Scope::Window, kCommandPalette, Param::None, "<Control>k"},
    CommandSpec{Scope::Window, kDebugCurrentSite, Param::None, "<Control><Shift>d"},
    CommandSpec{Scope::Window, kOpenInVSCode, Param::None, "<Control><Shift>v"},
    CommandSpec{Scope::Window, kRefreshPreview, Param::None, "<Control><Shift>r"},
    CommandSpec{Scope::Window, kSetPreview, Param::Bool, ""},
    CommandSpec{Scope::Window, kSavedChats, Param::None, ""},
    CommandSpec{Scope::Window, kReviewChanges, Param::None, ""},
    CommandSpec{Scope::Window, kAddSite, Param::None, ""},
    CommandSpec{Scope::Window, kCheckForUpdates, Param::None, ""},
    // The message field binds the same key to its emoji chooser; it gets the key whenever the
    // action is disabled.
    CommandSpec{Scope::Window, kStop, Param::None, "<Control>period"},
    // The settings window is its own window, so opening it outlives the main one.
    CommandSpec{Scope::App, kPreferences, Param::None, "<Control>comma"},
};

}  // namespace

std::span<const CommandSpec> all() { return kCommands; }

const CommandSpec* find(std::string_view name) {
    for (const auto& spec : kCommands) {
        if (spec.name == name) return &spec;
    }
    return nullptr;
}

std::string detailedName(const CommandSpec& spec) {
    return std::string(spec.scope == Scope::App ? "app." : "win.") + std::string(spec.name);
}

std::string_view showCommand(Destination destination) {
    switch (destination) {
        case Destination::CommandCenter:
            return kShowCommandCenter;
        case Destination::Sites:
            return kShowSites;
        case Destination::Agent:
            return kShowAgent;
        case Destination::Preview:
            return kShowPreview;
        case Destination::History:
            return kShowHistory;
    }
    return kShowCommandCenter;
}

std::optional<Invocation> invocationFor(const CommandPaletteModel::Action& action) {
    using Command = CommandPaletteModel::Command;
    switch (action.command) {
        case Command::SwitchSite:
            if (!action.site) return std::nullopt;
            return Invocation{kSwitchSite, action.site->str()};
        case Command::GoTo:
        case Command::Preview:
            if (!action.destination) return std::nullopt;
            return Invocation{showCommand(*action.destination), {}};
        case Command::NewChat:
            return Invocation{kNewChatInAgent, {}};
        case Command::Debug:
            return Invocation{kDebugCurrentSite, {}};
        case Command::AddSite:
            return Invocation{kAddSite, {}};
        case Command::Settings:
            return Invocation{kPreferences, {}};
        case Command::VSCode:
            return Invocation{kOpenInVSCode, {}};
    }
    return std::nullopt;
}

}  // namespace qv::commands
