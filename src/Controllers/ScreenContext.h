#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Controllers/Shell/Destination.h"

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

// The long-lived objects a screen reads and the window's navigation, handed to every screen,
// sheet and controller by the root view. Screens keep what they use; none creates a store.
// Tests fill only what the screen under test reads.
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
    // The application's request hub; tests may pass their own.
    AppNotifications* notifications = nullptr;

    // The window's destination. A screen not placed under the root view sees none and cannot
    // navigate: both stay empty and `navigate` does nothing.
    std::function<std::optional<Destination>()> destination;
    std::function<void(Destination)> navigateTo;
    // Set while the window switches to Sites for "Add Website…" chosen elsewhere: the sites
    // screen, being built, takes it and opens its add-site sheet (a request posted during the
    // switch would reach no screen). True at most once per request.
    std::function<bool()> takePendingAddSite;
    // New Chat from any trigger: runs `start` (which begins the new chat) at once when nothing
    // is staged, otherwise only once the user agreed to discard the staged changes.
    std::function<void(std::function<void()> start)> confirmNewChat;

    void navigate(Destination to) const {
        if (navigateTo) navigateTo(to);
    }
    std::optional<Destination> currentDestination() const {
        return destination ? destination() : std::nullopt;
    }
    // Without a window to ask in, a new chat starts at once.
    void startNewChat(std::function<void()> start) const {
        if (confirmNewChat) {
            confirmNewChat(std::move(start));
        } else if (start) {
            start();
        }
    }
    bool consumePendingAddSite() const { return takePendingAddSite && takePendingAddSite(); }
};

}  // namespace qv
