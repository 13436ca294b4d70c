#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qv {

// A desktop editor a site can be opened in.
struct GUIEditor {
    std::string id;
    std::string displayName;
    std::string icon;
    std::vector<std::string> cliCandidates;
    std::vector<std::string> cliNames;
    // Desktop entry ids (as in "code.desktop") looked for in the applications folders.
    std::vector<std::string> desktopEntries;
    bool operator==(const GUIEditor&) const = default;
};

// A command-line coding agent run in a terminal.
struct CLIAgent {
    std::string id;
    std::string displayName;
    std::string icon;
    std::vector<std::string> cliNames;
    bool operator==(const CLIAgent&) const = default;
};

struct DetectedEditor {
    GUIEditor editor;
    std::optional<std::string> cli;
    bool operator==(const DetectedEditor&) const = default;
};

struct DetectedAgent {
    CLIAgent agent;
    std::string cli;
    bool operator==(const DetectedAgent&) const = default;
};

}  // namespace qv
