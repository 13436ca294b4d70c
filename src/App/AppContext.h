#pragma once

#include <sigc++/connection.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "App/ScreenContext.h"
#include "Engine/AgentEngine.h"
#include "Platform/Core/Async.h"
#include "Services/Update/UpdateChecker.h"

namespace qv {

class AppBridgeHost;
class BrowserController;
class CloudSyncService;
class ConversationStore;
class KeyValueSync;
class HttpClient;
class Keychain;
class LocalBridge;
class OnDeviceModel;
class Preferences;
class SecretStore;
class SettingsFileRead;
class SettingsStore;

// Where the long-lived objects keep their files and reach the machine. The running application
// uses forRunningApp(); tests point every folder at a temporary one and pass doubles.
struct AppEnvironment {
    std::filesystem::path settingsFile;
    // The settings file being read on a worker since the program started, or null: the store
    // takes it when it names `settingsFile`, else reads the file itself.
    std::shared_ptr<SettingsFileRead> settingsRead;
    std::filesystem::path conversationsFile;
    // When true the history is read only from `AppContext::readConversations()` on (or when
    // something must wait for it); otherwise its read starts with the store.
    bool readConversationsWhenAsked = false;
    // When true, which providers have a key and which accounts a token (shown in menus and the
    // settings window, never in the first frame) are first read from `AppContext::readSecrets()`
    // on; otherwise with the store. The sites' readiness is read with the store either way.
    bool readSecretsWhenAsked = false;
    std::filesystem::path preferencesFile;
    // Holds "bridge.token" and "bridge.port".
    std::filesystem::path bridgeFolder;
    std::shared_ptr<SecretStore> secrets;
    std::shared_ptr<KeyValueSync> sync;
    UpdateChecker::Environment updater;
    AgentEngine::Options engine;

    // `requestQuit` asks the application to quit (for an update's relaunch); false if it refused.
    static AppEnvironment forRunningApp(std::function<bool()> requestQuit);
};

// The seven long-lived objects of one run and the work that ties them together: created once,
// in a fixed order, before any window exists, and kept until the process ends. Every view reads
// them from here; none creates one. Main thread only.
class AppContext {
public:
    explicit AppContext(AppEnvironment environment);
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    const std::shared_ptr<SettingsStore>& settings() const { return settings_; }
    const std::shared_ptr<BrowserController>& browser() const { return browser_; }
    const std::shared_ptr<CloudSyncService>& cloudSync() const { return cloudSync_; }
    const std::shared_ptr<ConversationStore>& conversations() const { return conversations_; }
    const std::shared_ptr<UpdateChecker>& updater() const { return updater_; }
    const std::shared_ptr<AgentEngine>& engine() const { return engine_; }
    const std::shared_ptr<LocalBridge>& bridge() const { return bridge_; }
    const std::shared_ptr<Preferences>& preferences() const { return preferences_; }
    const std::shared_ptr<Keychain>& keychain() const { return keychain_; }
    const std::shared_ptr<OnDeviceModel>& onDeviceModel() const { return onDevice_; }
    const std::shared_ptr<HttpClient>& http() const { return http_; }
    const std::string& gitHubBaseURL() const { return environment_.engine.gitHubBaseURL; }

    // What the root view hands its screens; navigation is left for the root view to install.
    ScreenContext screenContext() const;

    // Run when the main window's content first shows, and again for a fresh main window: sync
    // observation (registered once) and pull, the last conversation, and the bridge when its
    // setting is on. From the first run on, the bridge follows its on/off setting. (The update
    // check after launch belongs to the main window's root view.)
    void runLaunchWork();
    bool launched() const { return launched_; }

    // Looks for a local model runtime in the background, as after the first frame.
    void lookForOnDeviceModel();
    // Starts reading the saved conversations on a worker, as after the first frame; nothing when
    // the read has started already.
    void readConversations();
    // Starts the first reads of which providers have a key and which accounts a token, as after
    // the first frame; nothing after the first call or when they started with the store.
    void readSecrets();

    // The window lost focus or was hidden: keep the open conversation.
    void saveForLifecycle();
    // Quitting: everything the user did reaches the disk before this returns, since queued
    // main-loop work no longer runs; the bridge closes and removes its files.
    void shutdown();

    // Asks for an update check now, as the menu command does.
    void checkForUpdates();
    // Starts a new conversation, as the menu command does.
    void newChat();

private:
    void followBridgeSetting();

    AppEnvironment environment_;
    std::shared_ptr<Keychain> keychain_;
    std::shared_ptr<Preferences> preferences_;
    std::shared_ptr<HttpClient> http_;
    std::shared_ptr<OnDeviceModel> onDevice_;

    std::shared_ptr<SettingsStore> settings_;
    std::shared_ptr<BrowserController> browser_;
    std::shared_ptr<CloudSyncService> cloudSync_;
    std::shared_ptr<ConversationStore> conversations_;
    std::shared_ptr<UpdateChecker> updater_;
    std::shared_ptr<AgentEngine> engine_;
    std::shared_ptr<LocalBridge> bridge_;
    std::shared_ptr<AppBridgeHost> bridgeHost_;

    bool launched_ = false;
    bool observingSync_ = false;
    bool secretsRead_ = false;
    bool bridgeEnabled_ = false;
    sigc::connection settingsConnection_;
    sigc::connection restoreConnection_;
    bool shutDown_ = false;
};

}  // namespace qv
