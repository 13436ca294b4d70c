#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Models/SiteWorkspace.h"

namespace qv {

class EditorBridge;
class LocalWorkspaceStore;
class SettingsStore;

// Opens a site's local clone in VS Code: the site's GitHub token, a fresh or refreshed clone, then
// the editor. Used by the site cards and, for the active site, by the window's menu command.
class OpenInVSCode {
public:
    static constexpr std::string_view kPreparing = "Preparing local copy…";
    static constexpr std::string_view kNoToken = "Add a GitHub token first (Settings → GitHub).";
    static constexpr std::string_view kOpened = "Opened in VSCode.";
    static constexpr std::string_view kNotFound =
        "Couldn't find VSCode — is the `code` CLI installed?";
    static constexpr std::string_view kNoSite = "Connect a website first.";

    struct Dependencies {
        std::weak_ptr<SettingsStore> settings;
        std::shared_ptr<LocalWorkspaceStore> workspaces;
        std::shared_ptr<EditorBridge> editors;
        // Shows a folder when no editor opens it; true when it did.
        std::function<bool(const std::string& folder)> fileManager;

        // The data folder's clones, the process-wide editor look-ups, the desktop's file manager.
        static Dependencies standard(std::weak_ptr<SettingsStore> settings);
    };

    // Each message of the flow goes to `status`, on the main thread: "Preparing local copy…" at
    // once, then exactly one outcome. The flow is not tied to its caller: once started it runs to
    // the end, so `status` must stay safe to call (or check for itself that its owner is alive).
    using Status = std::function<void(const std::string&)>;

    static void open(Dependencies dependencies, SiteWorkspace site, Status status);

    // The same for the settings' active site; without one, only "Connect a website first.".
    static void openActiveSite(Dependencies dependencies, Status status);
};

}  // namespace qv
