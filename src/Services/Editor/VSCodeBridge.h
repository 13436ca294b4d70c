#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Platform/Core/Task.h"
#include "Services/Editor/EditorBridge.h"

namespace qv {

// Puts a site's clone folder into VS Code, or into the file manager when VS Code is not found.
class VSCodeBridge {
public:
    enum class Outcome {
        Editor,       // VS Code was started with the folder
        FileManager,  // no VS Code: the folder was shown in the file manager instead
        NotOpened,    // neither started
    };

    // Shows a folder in the desktop's file manager; false when nothing took it.
    using FolderOpener = std::function<bool(const std::string& folder)>;
    static bool openInFileManager(const std::string& folder);

    // Finds VS Code exactly as the editor bridge does (its desktop entries, its known program
    // paths, the login shell) and opens the folder in it. The fallback is reported apart, so
    // that nobody is told VS Code opened when only a file manager did.
    static Task<Outcome> open(std::string folder, std::shared_ptr<EditorBridge> editors,
                              FolderOpener fileManager = openInFileManager);
};

}  // namespace qv
