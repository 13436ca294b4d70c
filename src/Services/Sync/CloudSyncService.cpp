/*
 * Mirrors eight settings between a SettingsStore and one JSON value in a key-value store. push
 * writes a Payload taken from the settings; pull reads the stored one through storedPayload and
 * hands it to apply, which sets it on the settings and emits signalChanged_. joined_ tells push
 * whether the stored value still has to be merged in first, and isApplyingRemote_ turns away a
 * push that apply itself sets off. startObserving ties pull to the store's change signal and needs
 * the service to be owned by a shared_ptr already, or its weak pointer is empty and no pull
 * follows.
 */
#include "Services/Sync/CloudSyncService.h"

#include "Platform/Core/BuildInfo.h"
#include "Services/Settings/SettingsStore.h"

#include <set>

namespace qv {

CloudSyncService::Payload CloudSyncService::Payload::from(const SettingsStore& settings) {
    // The values fill the members by position, so their order must match the declaration. Swapping
    // the two strings or the two flags would still compile.
    return Payload{settings.workspaces(),      settings.activeWorkspaceID(),
                   settings.providerID(),      settings.model(),
                   settings.autoCommit(),      settings.smartRouting(),
                   settings.routingStrategy(), settings.themeMode()};
}

Json CloudSyncService::Payload::toJson() const {
    Json sites = Json::array();
    for (const auto& site : workspaces) sites.push_back(site.toJson());
    Json json = Json::object();
    json["workspaces"] = std::move(sites);
    // Without an active site the key is left out, not written as null: fromJson refuses a value
    // that is not a string and would reject the whole payload.
    if (activeWorkspaceID) json["activeWorkspaceID"] = activeWorkspaceID->str();
    json["providerID"] = providerID;
    json["model"] = model;
    json["autoCommit"] = autoCommit;
    json["smartRouting"] = smartRouting;
    json["routingStrategy"] = std::string(rawValue(routingStrategy));
    json["themeMode"] = std::string(rawValue(themeMode));
    return json;
}

std::optional<CloudSyncService::Payload> CloudSyncService::Payload::fromJson(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    auto sites = json.find("workspaces");
    if (sites == json.end() || !sites->is_array()) return std::nullopt;
    Payload payload;
    // One unreadable site rejects everything. apply replaces the whole list, so a list shortened
    // by the bad entry would delete that site here.
    for (const auto& item : *sites) {
        auto site = SiteWorkspace::fromJson(item);
        if (!site) return std::nullopt;
        payload.workspaces.push_back(std::move(*site));
    }
    // A missing key means that no site is active, while a key that is present must hold a readable
    // id.
    if (auto active = json.find("activeWorkspaceID"); active != json.end()) {
        if (!active->is_string()) return std::nullopt;
        payload.activeWorkspaceID = Uuid::parse(active->get<std::string>());
        if (!payload.activeWorkspaceID) return std::nullopt;
    }
    auto providerID = jsonString(json, "providerID");
    auto model = jsonString(json, "model");
    auto autoCommit = jsonBool(json, "autoCommit");
    auto smartRouting = jsonBool(json, "smartRouting");
    auto routing = jsonString(json, "routingStrategy");
    auto theme = jsonString(json, "themeMode");
    if (!providerID || !model || !autoCommit || !smartRouting || !routing || !theme) {
        return std::nullopt;
    }
    auto routingStrategy = routingStrategyFromRawValue(*routing);
    auto themeMode = themeModeFromRawValue(*theme);
    if (!routingStrategy || !themeMode) return std::nullopt;
    payload.providerID = std::move(*providerID);
    payload.model = std::move(*model);
    payload.autoCommit = *autoCommit;
    payload.smartRouting = *smartRouting;
    payload.routingStrategy = *routingStrategy;
    payload.themeMode = *themeMode;
    return payload;
}

CloudSyncService::CloudSyncService(std::shared_ptr<KeyValueSync> store)
    : store_(std::move(store)) {}

std::string CloudSyncService::key() {
    // Built by appending: GCC 12 at -O3 misreads `std::string(kAppId) + "..."` as out of bounds.
    std::string key(kAppId);
    key.append(".sync.v1");
    return key;
}

void CloudSyncService::push(SettingsStore& settings) {
    if (!settings.cloudSyncEnabled()) {
        // Forgetting the join here makes the first push after sync is switched on again merge once
        // more.
        joined_ = false;
        return;
    }
    if (isApplyingRemote_) return;
    if (!store_->hasIdentity()) return;
    // This has to come before the payload is taken below: join may change the settings, and the
    // value written must be the merged one.
    if (!joined_) join(settings);
    store_->setData(key(), dumpJson(Payload::from(settings).toJson()));
    store_->synchronize();
}

void CloudSyncService::pull(SettingsStore& settings) {
    if (!settings.cloudSyncEnabled()) return;
    if (!store_->hasIdentity()) return;
    auto payload = storedPayload();
    if (!payload) return;
    apply(settings, std::move(*payload));
    // The settings now come from the shared value, so the next push skips the merge. A site
    // deleted here afterwards is therefore not brought back from the store.
    joined_ = true;
}

std::optional<CloudSyncService::Payload> CloudSyncService::storedPayload() const {
    auto data = store_->data(key());
    if (!data) return std::nullopt;
    auto json = parseJson(*data);
    if (!json) return std::nullopt;
    return Payload::fromJson(*json);
}

void CloudSyncService::apply(SettingsStore& settings, Payload payload) {
    // Every assignment saves and runs the persist hook; the flag keeps those saves from pushing
    // the value straight back.
    isApplyingRemote_ = true;
    settings.setWorkspaces(std::move(payload.workspaces));
    // Not a switch made here: another device's choice, stored as it came (possibly none).
    settings.setActiveWorkspaceID(payload.activeWorkspaceID);
    settings.setProviderID(std::move(payload.providerID));
    settings.setModel(std::move(payload.model));
    settings.setAutoCommit(payload.autoCommit);
    settings.setSmartRouting(payload.smartRouting);
    settings.setRoutingStrategy(payload.routingStrategy);
    settings.setThemeMode(payload.themeMode);
    lastSyncNote_ = kSyncedNote;
    // Cleared before the signal goes out, so a push made by a listener is not turned away.
    isApplyingRemote_ = false;
    signalChanged_.emit();
}

// Merges by site id, with the shared value winning. With shared sites A and B and local sites B
// and C, the result is A, B, C, and B is the shared version. The other settings come from the
// shared value too, except that the local active site fills in when the shared value has none.
void CloudSyncService::join(SettingsStore& settings) {
    joined_ = true;
    // Without a readable shared value there is nothing to lose: the local one is pushed as it is.
    auto shared = storedPayload();
    if (!shared) return;
    std::set<Uuid> known;
    for (const SiteWorkspace& site : shared->workspaces) known.insert(site.id);
    for (const SiteWorkspace& site : settings.workspaces()) {
        if (known.insert(site.id).second) shared->workspaces.push_back(site);
    }
    if (!shared->activeWorkspaceID) shared->activeWorkspaceID = settings.activeWorkspaceID();
    // Nothing would change, so the setters and the change signal are spared.
    if (*shared == Payload::from(settings)) return;
    apply(settings, std::move(*shared));
}

void CloudSyncService::startObserving(std::shared_ptr<SettingsStore> settings) {
    std::weak_ptr<CloudSyncService> weak = weak_from_this();
    // The registration lasts for the rest of the run; it keeps the settings store alive but not
    // this service.
    store_->signalExternalChange().connect([weak, settings] {
        if (auto self = weak.lock()) self->pull(*settings);
    });
    store_->synchronize();
}

}  // namespace qv
