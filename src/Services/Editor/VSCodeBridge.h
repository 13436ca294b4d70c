#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qv {

// Puts a site's clone folder into VS Code, or into the file manager when VS Code is not found.
class VSCodeBridge {
public:
    static const std::vector<std::string>& candidatePaths();

    // The first candidate that is an executable file; no shell look-up, nothing remembered.
    static std::optional<std::string> cliPath();

    // True when the folder was handed to VS Code or to the default file manager.
    static bool open(const std::string& folder);
};

}  // namespace qv
