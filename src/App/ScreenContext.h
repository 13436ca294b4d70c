#pragma once

#include <memory>
#include <string>

namespace qv {

class AgentEngine;
class AppNotifications;
class BrowserController;
class CloudSyncService;
class ConversationStore;
class HttpClient;
class Keychain;
class LocalBridge;
class OnDeviceModel;
class Preferences;
class SettingsStore;
class UpdateChecker;

// The long-lived objects of a run, from which the composition root builds each controller's
// dependencies. Controllers keep what they use; none creates a store. Tests fill only what the
// screen under test reads.
struct ScreenContext {
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AgentEngine> engine;
    std::shared_ptr<ConversationStore> conversations;
    std::shared_ptr<BrowserController> browser;
    std::shared_ptr<UpdateChecker> updater;
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<CloudSyncService> cloudSync;
    std::shared_ptr<LocalBridge> bridge;
    std::shared_ptr<Keychain> keychain;
    std::shared_ptr<OnDeviceModel> onDevice;
    std::shared_ptr<HttpClient> http;
    // The GitHub REST root the whole run uses (a loopback fake under test).
    std::string gitHubBaseURL;
    // The application's event hub; tests may pass their own.
    AppNotifications* notifications = nullptr;
};

}  // namespace qv
