#pragma once

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace qv::bench {

// How many WebKit and JavaScriptCore libraries a process has mapped, read from its maps file
// ("/proc/self/maps" or "/proc/PID/maps"); -1 when the file cannot be read.
inline int webKitLibrariesMapped(const std::string& mapsFile) {
    std::ifstream maps(mapsFile);
    if (!maps) return -1;
    std::vector<std::string> libraries;
    std::string line;
    while (std::getline(maps, line)) {
        const size_t slash = line.rfind('/');
        if (slash == std::string::npos) continue;
        const std::string file = line.substr(slash + 1);
        if ((file.starts_with("libwebkitgtk-6.0") ||
             file.starts_with("libjavascriptcoregtk-6.0")) &&
            std::find(libraries.begin(), libraries.end(), file) == libraries.end()) {
            libraries.push_back(file);
        }
    }
    return static_cast<int>(libraries.size());
}

}  // namespace qv::bench
