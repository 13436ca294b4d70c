#pragma once

#include "Models/RoutingStrategy.h"
#include "Models/SiteWorkspace.h"
#include "Models/ThemeMode.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/KeyValueSync.h"
#include "Platform/Core/Uuid.h"

#include <sigc++/signal.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class SettingsStore;

// Keeps eight settings equal on all the user's machines through the shared key-value store:
// sites, active site, provider, model, auto-commit, smart routing, routing strategy and
// appearance. A pull replaces all eight at once. Switching sync on joins the shared value instead
// of overwriting it: the first push after the switch takes the shared value, adds the local sites
// it lacks, applies that here and pushes it. Main thread only; create with std::make_shared.
class CloudSyncService : public std::enable_shared_from_this<CloudSyncService> {
public:
    // The one value kept in the store: the eight settings as a strictly read JSON object.
    struct Payload {
        std::vector<SiteWorkspace> workspaces;
        std::optional<Uuid> activeWorkspaceID;
        std::string providerID;
        std::string model;
        bool autoCommit = false;
        bool smartRouting = false;
        RoutingStrategy routingStrategy = RoutingStrategy::Code;
        ThemeMode themeMode = ThemeMode::System;

        bool operator==(const Payload&) const = default;

        static Payload from(const SettingsStore& settings);
        Json toJson() const;
        // nullopt when a required key is missing or of the wrong kind, or any site is unreadable.
        static std::optional<Payload> fromJson(const Json& json);
    };

    static constexpr const char* kSyncedNote = "Synced from the sync folder.";

    explicit CloudSyncService(std::shared_ptr<KeyValueSync> store);

    // The store's key: the application id followed by ".sync.v1".
    static std::string key();

    // Writes the local values when sync is on, the user is signed in and no pull is applying;
    // the first such push since sync was switched on joins the shared value first.
    void push(SettingsStore& settings);
    // Applies the stored value when sync is on and the user is signed in; a value that does not
    // decode is ignored whole.
    void pull(SettingsStore& settings);
    // Pulls whenever another machine changes the value; call once per run.
    void startObserving(std::shared_ptr<SettingsStore> settings);

    bool isApplyingRemote() const { return isApplyingRemote_; }
    // Whether there is a usable shared store right now (asked afresh each time).
    bool isSignedIn() const { return store_->hasIdentity(); }
    // Where the shared store keeps its values; empty for a store without a place.
    std::filesystem::path location() const { return store_->location(); }
    const std::optional<std::string>& lastSyncNote() const { return lastSyncNote_; }
    sigc::signal<void()>& signalChanged() { return signalChanged_; }

private:
    // The shared value, when there is a readable one.
    std::optional<Payload> storedPayload() const;
    void apply(SettingsStore& settings, Payload payload);
    void join(SettingsStore& settings);

    std::shared_ptr<KeyValueSync> store_;
    bool isApplyingRemote_ = false;
    // Whether this machine is in step with the shared value since sync was last switched on.
    bool joined_ = false;
    std::optional<std::string> lastSyncNote_;
    sigc::signal<void()> signalChanged_;
};

}  // namespace qv
