#pragma once

#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Models/GitHubCredential.h"
#include "Models/NotificationSound.h"
#include "Models/RoutingStrategy.h"
#include "Models/SiteWorkspace.h"
#include "Models/ThemeMode.h"
#include "Platform/Core/Uuid.h"

namespace qv {

// What the settings file holds, decoded. Absent keys and keys that cannot be read hold the
// store's defaults.
struct SettingsFileContents {
    enum class Outcome {
        // No file: the defaults, and nothing on disk to keep.
        Missing,
        // The file exists but could not be read or is not a settings object: the defaults, and
        // the file is kept aside before anything replaces it.
        Unreadable,
        Read,
    };
    Outcome outcome = Outcome::Missing;
    // Why the file is unreadable, for the log and the window.
    std::string unreadableReason;
    // Read, but a key that was present could not be, so a save would drop what it held.
    bool lostData = false;
    // The SHA-256 of the bytes read; nothing when there were none to read.
    std::optional<std::string> digest;

    std::vector<SiteWorkspace> workspaces;
    std::optional<Uuid> activeWorkspaceID;
    std::string providerID = "openai";
    std::string model;
    bool autoCommit = false;
    bool smartRouting = false;
    RoutingStrategy routingStrategy = RoutingStrategy::Code;
    ThemeMode themeMode = ThemeMode::System;
    bool hasCompletedOnboarding = false;
    std::string customBaseURL;
    std::string customModel;
    bool cloudSyncEnabled = false;
    std::vector<GitHubCredential> githubAccounts;
    bool localBridgeEnabled = false;
    std::int64_t localBridgePort = 0;
    bool preferOnDevice = false;
    std::string updateFeedURL;
    bool notificationSoundsEnabled = true;
    NotificationSound completionSound = NotificationSound::Tink;
    NotificationSound errorSound = NotificationSound::Basso;
};

// Reading and decoding the settings file, which touches no store and no GObject, so that it can
// run on a thread of its own from the very start of the program, while the toolkit starts; the
// settings store takes the result on the main thread. A large file then never holds up the
// main thread for its whole parse.
class SettingsFileRead {
public:
    // Far above any real settings file (hundreds of sites are a few hundred kilobytes); a larger
    // file is treated as unreadable rather than read into memory.
    static constexpr size_t kMaxFileBytes = 64u << 20;

    // Reads and decodes `file` on the calling thread. Never throws: any failure is Unreadable.
    static SettingsFileContents readNow(const std::filesystem::path& file);

    // Starts reading `file` on a thread of its own.
    static std::shared_ptr<SettingsFileRead> start(std::filesystem::path file);

    explicit SettingsFileRead(std::filesystem::path file);
    // Waits for the thread if it is still reading.
    ~SettingsFileRead();
    SettingsFileRead(const SettingsFileRead&) = delete;
    SettingsFileRead& operator=(const SettingsFileRead&) = delete;

    const std::filesystem::path& file() const { return file_; }
    // Whether the thread's result is still to be taken.
    bool pending() const { return result_.valid(); }

    // The contents, waiting for the thread if needed. Once only: a second call reads the file
    // again on the calling thread.
    SettingsFileContents take();

private:
    std::filesystem::path file_;
    std::future<SettingsFileContents> result_;
};

}  // namespace qv
