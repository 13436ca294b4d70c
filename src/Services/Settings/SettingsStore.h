#pragma once

#include <sigc++/signal.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Models/GitHubCredential.h"
#include "Models/NotificationSound.h"
#include "Models/RoutingStrategy.h"
#include "Models/SiteWorkspace.h"
#include "Models/ThemeMode.h"
#include "Platform/Core/BackgroundFileWriter.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/Keychain.h"
#include "Platform/Core/Uuid.h"

namespace qv {

class SettingsFileRead;

// The user's settings and sites for the whole run, kept in one JSON file. Main thread only.
//
// Every assignment of one of the twenty saved settings, even of an equal value, hands the whole
// file to a background writer (which encodes the sites, replaces the file atomically, 0600, and
// waits for the disk off the main thread; the newest save wins), then runs `onPersist`, then
// emits `signalChanged()`. `flush()` waits for the file. The three derived sets are not saved.
// The writer leaves the file alone when it already holds that content, and never replaces an
// edit another program made after the file was read or last written (lastError() says so).
// Loading writes nothing.
//
// Create it with std::make_shared: work that finishes later on the main loop holds it through
// weak_from_this(), never keeping it alive.
//
// For the operations built on top of the store (sites, tokens, readiness): `save()` is public;
// the derived sets are assigned with `assignPairedProviderIDs()`, `assignReadyWorkspaceIDs()`
// and `assignGitHubTokenKeys()`;
// `keychain()` is the secret store the store was given; `signalChanged()` tells observers.
class SettingsStore : public std::enable_shared_from_this<SettingsStore> {
public:
    enum class Property {
        Workspaces,
        ActiveWorkspaceID,
        ProviderID,
        Model,
        AutoCommit,
        SmartRouting,
        RoutingStrategy,
        ThemeMode,
        HasCompletedOnboarding,
        NotificationSoundsEnabled,
        CompletionSound,
        ErrorSound,
        CustomBaseURL,
        CustomModel,
        CloudSyncEnabled,
        LocalBridgeEnabled,
        LocalBridgePort,
        PreferOnDevice,
        UpdateFeedURL,
        GithubAccounts,
        PairedProviderIDs,
        ReadyWorkspaceIDs,
        GitHubTokenKeys,
    };
    // Whether a change of `property` can change the sites or which of them is active.
    static bool touchesSites(Property property) {
        return property == Property::Workspaces || property == Property::ActiveWorkspaceID;
    }

    // Loads `file` at once (a missing or unreadable file leaves the defaults). Writes are refused
    // while QV_TEST_HOST is set and `file` is `productionFile`. A `read` of the same file, started
    // earlier on another thread, is taken instead of reading here (waiting for it if needed).
    SettingsStore(std::filesystem::path file, std::shared_ptr<Keychain> keychain,
                  std::filesystem::path productionFile = productionFileURL(),
                  std::shared_ptr<SettingsFileRead> read = nullptr);
    // Writes what is still pending before it returns.
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // "settings.json" in QV_SETTINGS_DIR when that is set and not empty; else, under the test
    // marker QV_TEST_HOST, in "Quorvane-tests-<pid>" of the temporary folder; else in the data
    // folder. Worked out once per process; the folder is created.
    static const std::filesystem::path& fileURL();
    // The same rule worked out afresh from the current environment.
    static std::filesystem::path locateFile();
    // Where the file lives when no variable redirects it; creates nothing.
    static std::filesystem::path productionFileURL();

    const std::filesystem::path& file() const { return file_; }

    // Hands the twenty saved settings to the writer, then runs `onPersist` (unless the test guard
    // stops the write first). A failed write keeps the values in memory for the next save.
    void save();

    // Blocks until every save so far is on disk (or its write failed).
    void flush();

    // Called after every save that got as far as writing, whether or not the write succeeded.
    std::function<void()> onPersist;

    // Why the file could not be written (the last write failed) or read at start, for the
    // window to show; nothing when all is well. Each failure also prints one line on stderr.
    std::optional<std::string> lastError() const;
    // Emitted on the main loop when `lastError()` may have changed.
    sigc::signal<void()>& signalError();

    // Emitted after each assignment of a property (and its save).
    sigc::signal<void(Property)>& signalChanged() { return changed_; }

    const std::shared_ptr<Keychain>& keychain() const { return keychain_; }

    // Valid until the sites are assigned again.
    const std::vector<SiteWorkspace>& workspaces() const { return *workspaces_; }
    const std::optional<Uuid>& activeWorkspaceID() const { return activeWorkspaceID_; }
    const std::string& providerID() const { return providerID_; }
    const std::string& model() const { return model_; }
    bool autoCommit() const { return autoCommit_; }
    bool smartRouting() const { return smartRouting_; }
    qv::RoutingStrategy routingStrategy() const { return routingStrategy_; }
    qv::ThemeMode themeMode() const { return themeMode_; }
    bool hasCompletedOnboarding() const { return hasCompletedOnboarding_; }
    bool notificationSoundsEnabled() const { return notificationSoundsEnabled_; }
    NotificationSound completionSound() const { return completionSound_; }
    NotificationSound errorSound() const { return errorSound_; }
    const std::string& customBaseURL() const { return customBaseURL_; }
    const std::string& customModel() const { return customModel_; }
    bool cloudSyncEnabled() const { return cloudSyncEnabled_; }
    bool localBridgeEnabled() const { return localBridgeEnabled_; }
    std::int64_t localBridgePort() const { return localBridgePort_; }
    bool preferOnDevice() const { return preferOnDevice_; }
    const std::string& updateFeedURL() const { return updateFeedURL_; }
    const std::vector<GitHubCredential>& githubAccounts() const { return githubAccounts_; }
    const std::set<std::string>& pairedProviderIDs() const { return pairedProviderIDs_; }
    const std::set<Uuid>& readyWorkspaceIDs() const { return readyWorkspaceIDs_; }
    // The secret-store keys of the GitHub tokens that hold text ("github.token", "github." +
    // account UUID), as last read; screens test a token's presence here, never in the keyring.
    const std::set<std::string>& gitHubTokenKeys() const { return gitHubTokenKeys_; }

    void setWorkspaces(std::vector<SiteWorkspace> value);
    void setActiveWorkspaceID(std::optional<Uuid> value);
    void setProviderID(std::string value);
    void setModel(std::string value);
    void setAutoCommit(bool value);
    void setSmartRouting(bool value);
    void setRoutingStrategy(qv::RoutingStrategy value);
    void setThemeMode(qv::ThemeMode value);
    void setHasCompletedOnboarding(bool value);
    void setNotificationSoundsEnabled(bool value);
    void setCompletionSound(NotificationSound value);
    void setErrorSound(NotificationSound value);
    void setCustomBaseURL(std::string value);
    void setCustomModel(std::string value);
    void setCloudSyncEnabled(bool value);
    void setLocalBridgeEnabled(bool value);
    void setLocalBridgePort(std::int64_t value);
    void setPreferOnDevice(bool value);
    void setUpdateFeedURL(std::string value);
    void setGithubAccounts(std::vector<GitHubCredential> value);

    // The derived sets change without a save.
    void assignPairedProviderIDs(std::set<std::string> value);
    void assignReadyWorkspaceIDs(std::set<Uuid> value);
    void assignGitHubTokenKeys(std::set<std::string> value);

    // The file's JSON object for the current values (keys in file order).
    Json encode() const;

private:
    Json encodeSettings(bool withWorkspaces) const;
    void load(std::shared_ptr<SettingsFileRead> read);
    void assigned(Property property);
    bool writeRefused() const;

    std::filesystem::path file_;
    std::filesystem::path productionFile_;
    std::shared_ptr<Keychain> keychain_;
    sigc::signal<void(Property)> changed_;
    // Set when the file on disk held something that the next save would throw away.
    bool setAsideBeforeWrite_ = false;
    std::optional<std::string> loadError_;
    bool loading_ = false;

    // Never changed in place: a save hands the writer the sites as they are, without a copy, and
    // an assignment replaces them.
    std::shared_ptr<const std::vector<SiteWorkspace>> workspaces_ =
        std::make_shared<const std::vector<SiteWorkspace>>();
    std::optional<Uuid> activeWorkspaceID_;
    std::string providerID_ = "openai";
    std::string model_;
    bool autoCommit_ = false;
    bool smartRouting_ = false;
    qv::RoutingStrategy routingStrategy_ = qv::RoutingStrategy::Code;
    qv::ThemeMode themeMode_ = qv::ThemeMode::System;
    bool hasCompletedOnboarding_ = false;
    bool notificationSoundsEnabled_ = true;
    NotificationSound completionSound_ = NotificationSound::Tink;
    NotificationSound errorSound_ = NotificationSound::Basso;
    std::string customBaseURL_;
    std::string customModel_;
    bool cloudSyncEnabled_ = false;
    bool localBridgeEnabled_ = false;
    std::int64_t localBridgePort_ = 0;
    bool preferOnDevice_ = false;
    std::string updateFeedURL_;
    std::vector<GitHubCredential> githubAccounts_;
    std::set<std::string> pairedProviderIDs_;
    std::set<Uuid> readyWorkspaceIDs_;
    std::set<std::string> gitHubTokenKeys_;
    // Last: its destructor writes what is pending while the rest still stands.
    std::unique_ptr<BackgroundFileWriter> writer_;
};

}  // namespace qv
