/*
 * Opens a folder in VS Code, with the file manager as fallback. The coroutine picks the "vscode"
 * entry from the editor table, awaits its command-line program, and lets the editor bridge launch
 * either that program or a desktop entry. The outcome tells the caller which of them took the
 * folder.
 */
#include "Services/Editor/VSCodeBridge.h"

#include <gio/gio.h>

#include "Platform/Core/AppLaunch.h"
#include "Platform/Core/GObjectPtr.h"

#include <optional>
#include <utility>

namespace qv {

bool VSCodeBridge::openInFileManager(const std::string& folder) {
    auto file = gobj::adopt(g_file_new_for_path(folder.c_str()));
    gobj::CharPtr uri(g_file_get_uri(file.get()));
    // The display's context brings the file manager to the front, as it does an editor.
    auto context = app_launch::newContext();
    return g_app_info_launch_default_for_uri(uri.get(), context.get(), nullptr);
}

Task<VSCodeBridge::Outcome> VSCodeBridge::open(std::string folder,
                                               std::shared_ptr<EditorBridge> editors,
                                               FolderOpener fileManager) {
    std::optional<EditorBridge::GUIEditor> vscode;
    for (const auto& editor : editors->guiEditors()) {
        if (editor.id == "vscode") vscode = editor;
    }
    if (vscode) {
        auto resolve = editors->resolveCLI(vscode->cliCandidates, vscode->cliNames);
        std::optional<std::string> cli = co_await std::move(resolve);
        // A found program settles the matter: if its launch fails, the result is NotOpened, and
        // neither the desktop entry nor the file manager is tried.
        if (cli)
            co_return editors->openGUI(folder, *vscode, cli) ? Outcome::Editor : Outcome::NotOpened;
        // Without a program, a desktop entry may still start it.
        if (editors->openGUI(folder, *vscode, std::nullopt)) co_return Outcome::Editor;
    }
    co_return fileManager&& fileManager(folder) ? Outcome::FileManager : Outcome::NotOpened;
}

}  // namespace qv
