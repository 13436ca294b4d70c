#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "Controllers/Shell/Destination.h"

namespace qv::commands {

// Where a command's action lives: the main window's "win" group, the application's "app"
// group for what outlives a window, or GTK's own "window" group of whichever window has the
// focus.
enum class Scope { Window, App, FocusedWindow };
// What a command's action takes: nothing, a string or a boolean.
enum class Param { None, Text, Bool };

struct CommandSpec {
    Scope scope;
    std::string_view name;
    Param param;
    // In GTK's accelerator syntax; empty for a command without a key.
    std::string_view accel;
    // What the Keyboard Shortcuts window calls a command with a key.
    std::string_view title = {};
    // The action holds a state of its parameter's type (a boolean one without a parameter),
    // which widgets naming it show: checked, or checked for their own target.
    bool stateful = false;
};

// s: a destination's title; its state is the one shown.
inline constexpr std::string_view kDestination = "destination";
inline constexpr std::string_view kSwitchSite = "switch-site";  // s: a site id
inline constexpr std::string_view kNewChat = "new-chat";        // the destination stays
inline constexpr std::string_view kNewChatInAgent = "new-chat-in-agent";
inline constexpr std::string_view kCommandPalette = "command-palette";
inline constexpr std::string_view kDebugCurrentSite = "debug-current-site";
inline constexpr std::string_view kOpenInVSCode = "open-in-vscode";
inline constexpr std::string_view kRefreshPreview = "refresh-preview";
// b: whether the preview shows, which is also its state.
inline constexpr std::string_view kPreview = "preview";
// Shows the preview when hidden and hides it when shown; its state is the same as kPreview's.
inline constexpr std::string_view kTogglePreview = "toggle-preview";
inline constexpr std::string_view kSavedChats = "saved-chats";
inline constexpr std::string_view kReviewChanges = "review-changes";
inline constexpr std::string_view kAddSite = "add-site";
inline constexpr std::string_view kCheckForUpdates = "check-for-updates";
inline constexpr std::string_view kPreferences = "preferences";
// Stops the agent's run; enabled only while a chat pane is on screen and its run is busy.
inline constexpr std::string_view kStop = "stop";
inline constexpr std::string_view kMainMenu = "main-menu";
inline constexpr std::string_view kShortcuts = "shortcuts";
// Closes the window, as closing it from its frame does.
inline constexpr std::string_view kQuit = "quit";
inline constexpr std::string_view kCloseWindow = "close";

// Every command once, in menu-ish order.
std::span<const CommandSpec> all();
// The entry named `name`; null for a name the table lacks.
const CommandSpec* find(std::string_view name);
// "win.x", "app.x" or "window.x", as menus and accelerators name the action.
std::string detailedName(const CommandSpec& spec);

using Argument = std::variant<std::monostate, std::string, bool>;

// A command to run: its name in the table and the argument its parameter takes.
struct Invocation {
    std::string_view name;
    Argument argument;
    bool operator==(const Invocation&) const = default;
};

// The command that shows `destination`.
Invocation show(Destination destination);
// The command with no argument.
Invocation plain(std::string_view name);

}  // namespace qv::commands
