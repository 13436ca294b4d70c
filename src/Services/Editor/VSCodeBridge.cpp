#include "Services/Editor/VSCodeBridge.h"

#include <gio/gio.h>

#include <optional>
#include <utility>

namespace qv {

bool VSCodeBridge::openInFileManager(const std::string& folder) {
    GFile* file = g_file_new_for_path(folder.c_str());
    char* uri = g_file_get_uri(file);
    gboolean ok = g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
    g_free(uri);
    g_object_unref(file);
    return ok;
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
        if (cli)
            co_return editors->openGUI(folder, *vscode, cli) ? Outcome::Editor : Outcome::NotOpened;
        // Without a program, a desktop entry may still start it.
        if (editors->openGUI(folder, *vscode, std::nullopt)) co_return Outcome::Editor;
    }
    co_return fileManager&& fileManager(folder) ? Outcome::FileManager : Outcome::NotOpened;
}

}  // namespace qv
