#pragma once

#include <giomm/actiongroup.h>
#include <glibmm/variant.h>

#include <optional>
#include <string>

#include "Controllers/Shell/CommandPaletteModel.h"

namespace qv::shell_actions {

// The root view's commands, in the action group it inserts as "shell". Whatever runs a command
// (the palette's rows, for one) activates it by name, so each command has one handler.
inline constexpr const char* kGroup = "shell";
inline constexpr const char* kGoTo = "go-to";                    // s: a destination's title
inline constexpr const char* kSwitchSite = "switch-site";        // s: a site id
inline constexpr const char* kNewChatInAgent = "new-chat-in-agent";
inline constexpr const char* kDebug = "debug";
inline constexpr const char* kAddSite = "add-site";
inline constexpr const char* kSettings = "settings";
inline constexpr const char* kOpenInVSCode = "open-in-vscode";
inline constexpr const char* kSetPreview = "set-preview";  // b: whether the preview shows
inline constexpr const char* kConversations = "conversations";
inline constexpr const char* kPalette = "palette";
inline constexpr const char* kCheckForUpdates = "check-for-updates";
inline constexpr const char* kReviewChanges = "review-changes";

struct Invocation {
    std::string name;
    std::optional<Glib::VariantBase> target;
};

// A command without a parameter, or with one.
Invocation command(std::string name);
Invocation command(std::string name, Glib::VariantBase target);
Invocation goTo(Destination destination);
Invocation switchSite(const Uuid& site);

// The command a palette entry runs; none for an entry that lacks what its command needs.
std::optional<Invocation> invocationFor(const CommandPaletteModel::Action& action);

// Activates the invocation in `group`; nothing when either is missing.
void activate(const Glib::RefPtr<Gio::ActionGroup>& group, const std::optional<Invocation>& what);

}  // namespace qv::shell_actions
