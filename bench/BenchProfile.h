#pragma once

// The profile a whole-program benchmark starts the program with, written in its scratch folder
// where launchEnvironment points the program.

#include <glib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "BenchProgram.h"
#include "Platform/Core/Keychain.h"
#include "Platform/Core/SecretStore.h"
#include "Services/Settings/SettingsStore.h"

namespace qv::bench {

// The settings file the program will read; its secrets stay in memory.
inline std::unique_ptr<SettingsStore> openProfileSettings(const Scratch& dir) {
    std::filesystem::create_directories(dir / "settings");
    std::filesystem::create_directories(dir / "data" / "Quorvane");
    auto keychain = std::make_shared<Keychain>(std::make_shared<MemorySecretStore>());
    return std::make_unique<SettingsStore>(dir / "settings" / "settings.json", keychain,
                                           dir / "unused");
}

inline void writeProfilePreferences(const Scratch& dir,
                                    const std::map<std::string, std::string>& values) {
    std::filesystem::create_directories(dir / "config" / "Quorvane");
    std::string text = "[Quorvane]\n";
    for (const auto& [key, value] : values) text += key + "=" + value + "\n";
    g_file_set_contents((dir / "config" / "Quorvane" / "preferences.ini").c_str(), text.data(),
                        static_cast<gssize>(text.size()), nullptr);
}

}  // namespace qv::bench
