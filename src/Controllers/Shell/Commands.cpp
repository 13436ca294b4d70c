/*
 * Keeps one constant table of commands, each with its action group, parameter type, key and
 * shortcut title, and answers lookups over it. A table entry can be turned into the prefixed name
 * that menus and accelerators use, while two small builders pair a bare name with an argument for
 * running it. The table has static storage, so the span and the pointers handed out stay valid for
 * the whole run.
 */
#include "Controllers/Shell/Commands.h"

#include <array>

namespace qv::commands {

namespace {

// Trailing fields left out take CommandSpec's defaults; `{}` holds the title's place where only
// `stateful` is set.
constexpr std::array kCommands{
    CommandSpec{Scope::Window, kDestination, Param::Text, "", {}, true},
    CommandSpec{Scope::Window, kSwitchSite, Param::Text, ""},
    CommandSpec{Scope::Window, kNewChat, Param::None, "<Control>n", "New chat"},
    CommandSpec{Scope::Window, kNewChatInAgent, Param::None, ""},
    CommandSpec{Scope::Window, kCommandPalette, Param::None, "<Control>k", "Command palette"},
    CommandSpec{Scope::Window, kDebugCurrentSite, Param::None, "<Control><Shift>d",
                "Debug the current site"},
    CommandSpec{Scope::Window, kOpenInVSCode, Param::None, "<Control><Shift>v",
                "Open the site in VS Code"},
    CommandSpec{Scope::Window, kRefreshPreview, Param::None, "<Control><Shift>r",
                "Refresh the preview"},
    CommandSpec{Scope::Window, kPreview, Param::Bool, "", {}, true},
    CommandSpec{Scope::Window, kTogglePreview, Param::None, "", {}, true},
    CommandSpec{Scope::Window, kSavedChats, Param::None, ""},
    CommandSpec{Scope::Window, kReviewChanges, Param::None, ""},
    CommandSpec{Scope::Window, kAddSite, Param::None, ""},
    CommandSpec{Scope::Window, kCheckForUpdates, Param::None, ""},
    // The message field binds the same key to its emoji chooser; it gets the key whenever the
    // action is disabled.
    CommandSpec{Scope::Window, kStop, Param::None, "<Control>period", "Stop the agent's run"},
    CommandSpec{Scope::Window, kMainMenu, Param::None, "F10", "Main menu"},
    // The settings window is its own window, so opening it outlives the main one.
    CommandSpec{Scope::App, kPreferences, Param::None, "<Control>comma", "Settings"},
    CommandSpec{Scope::App, kShortcuts, Param::None, "<Control>question", "Keyboard shortcuts"},
    CommandSpec{Scope::App, kQuit, Param::None, "<Control>q", "Quit"},
    CommandSpec{Scope::FocusedWindow, kCloseWindow, Param::None, "<Control>w", "Close the window"},
};

}  // namespace

std::span<const CommandSpec> all() { return kCommands; }

const CommandSpec* find(std::string_view name) {
    for (const auto& spec : kCommands) {
        // Binding by reference matters: the address returned is that of the table's own entry, not
        // of a loop copy.
        if (spec.name == name) return &spec;
    }
    return nullptr;
}

// Scope::Window is the starting case and the other two overwrite it, so kNewChat gives
// "win.new-chat", kQuit "app.quit" and kCloseWindow "window.close".
std::string detailedName(const CommandSpec& spec) {
    const char* prefix = "win.";
    if (spec.scope == Scope::App) prefix = "app.";
    if (spec.scope == Scope::FocusedWindow) prefix = "window.";
    return prefix + std::string(spec.name);
}

// The argument is the full title, so History gives the name "destination" with the string
// "History".
Invocation show(Destination destination) {
    return Invocation{kDestination, std::string(title(destination))};
}

// The empty braces make the argument std::monostate. The name is a view, so its text must outlive
// the Invocation.
Invocation plain(std::string_view name) { return Invocation{name, {}}; }

}  // namespace qv::commands
