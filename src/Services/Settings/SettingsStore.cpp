#include "Services/Settings/SettingsStore.h"

#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "Platform/Core/Files.h"

namespace qv {

namespace {

// Far above any real settings file (hundreds of sites are a few hundred kilobytes); a larger
// file is treated as unreadable rather than read into memory.
constexpr size_t kMaxFileBytes = 64u << 20;

constexpr const char* kFileName = "settings.json";

bool testHost() { return g_getenv("QV_TEST_HOST") != nullptr; }

std::filesystem::path standardized(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    return error ? path.lexically_normal() : resolved;
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file, std::shared_ptr<Keychain> keychain,
                             std::filesystem::path productionFile)
    : file_(std::move(file)),
      productionFile_(std::move(productionFile)),
      keychain_(std::move(keychain)),
      writer_(std::make_unique<BackgroundFileWriter>(file_, "settings")) {
    if (!writeRefused()) {
        if (int removed = files::removeStaleTemporaries(file_); removed > 0) {
            std::fprintf(stderr,
                         "settings: removed %d temporary file(s) left by an interrupted save\n",
                         removed);
        }
    }
    load();
}

SettingsStore::~SettingsStore() = default;

bool SettingsStore::writeRefused() const {
    // Tests never touch the user's real settings, whatever QV_SETTINGS_DIR says.
    return testHost() && standardized(file_) == standardized(productionFile_);
}

std::optional<std::string> SettingsStore::lastError() const {
    if (auto failed = writer_->lastError()) return "Settings could not be saved: " + *failed;
    return loadError_;
}

sigc::signal<void()>& SettingsStore::signalError() { return writer_->signalOutcome(); }

void SettingsStore::flush() { writer_->flush(); }

const std::filesystem::path& SettingsStore::fileURL() {
    static const std::filesystem::path file = locateFile();
    return file;
}

std::filesystem::path SettingsStore::locateFile() {
    std::filesystem::path folder;
    const char* custom = g_getenv("QV_SETTINGS_DIR");
    if (custom != nullptr && *custom != '\0') {
        std::error_code error;
        folder = std::filesystem::absolute(custom, error);
        if (error) {
            folder = custom;
        }
    } else if (testHost()) {
        folder = std::filesystem::path(g_get_tmp_dir()) /
                 ("Quorvane-tests-" + std::to_string(static_cast<long long>(getpid())));
    } else {
        folder = productionFileURL().parent_path();
    }
    (void)files::ensureDir(folder);
    return folder / kFileName;
}

std::filesystem::path SettingsStore::productionFileURL() {
    return std::filesystem::path(g_get_user_data_dir()) / "Quorvane" / kFileName;
}

void SettingsStore::save() {
    if (writeRefused()) {
        return;
    }
    // Encoded here, written and flushed to disk on the writer's thread.
    writer_->submit([text = encodeText()] { return text; },
                    std::exchange(setAsideBeforeWrite_, false));
    if (onPersist) {
        onPersist();
    }
}

Json SettingsStore::encode() const { return encodeSettings(true); }

Json SettingsStore::encodeSettings(bool withWorkspaces) const {
    Json json = Json::object();
    if (withWorkspaces) {
        Json sites = Json::array();
        for (const SiteWorkspace& site : workspaces_) {
            sites.push_back(site.toJson());
        }
        json["workspaces"] = std::move(sites);
    }
    if (activeWorkspaceID_) {
        json["activeWorkspaceID"] = activeWorkspaceID_->str();
    }
    json["providerID"] = providerID_;
    json["model"] = model_;
    json["autoCommit"] = autoCommit_;
    json["smartRouting"] = smartRouting_;
    json["routingStrategy"] = rawValue(routingStrategy_);
    json["themeMode"] = rawValue(themeMode_);
    json["hasCompletedOnboarding"] = hasCompletedOnboarding_;
    json["customBaseURL"] = customBaseURL_;
    json["customModel"] = customModel_;
    json["cloudSyncEnabled"] = cloudSyncEnabled_;
    Json accounts = Json::array();
    for (const GitHubCredential& account : githubAccounts_) {
        accounts.push_back(account.toJson());
    }
    json["githubAccounts"] = std::move(accounts);
    json["localBridgeEnabled"] = localBridgeEnabled_;
    json["localBridgePort"] = localBridgePort_;
    json["preferOnDevice"] = preferOnDevice_;
    json["updateFeedURL"] = updateFeedURL_;
    json["notificationSoundsEnabled"] = notificationSoundsEnabled_;
    json["completionSound"] = rawValue(completionSound_);
    json["errorSound"] = rawValue(errorSound_);
    return json;
}

std::string SettingsStore::encodeText() {
    std::vector<std::shared_ptr<const EncodedSite>> next;
    next.reserve(workspaces_.size());
    std::unordered_map<Uuid, std::shared_ptr<const EncodedSite>> byId;
    std::string sites = "[";
    for (size_t i = 0; i < workspaces_.size(); ++i) {
        const SiteWorkspace& site = workspaces_[i];
        std::shared_ptr<const EncodedSite> hit;
        if (i < siteCache_.size() && siteCache_[i]->site == site) {
            hit = siteCache_[i];
        } else {
            if (byId.empty()) {
                for (const auto& cached : siteCache_) {
                    byId.emplace(cached->site.id, cached);
                }
            }
            auto found = byId.find(site.id);
            if (found != byId.end() && found->second->site == site) {
                hit = found->second;
            } else {
                hit =
                    std::make_shared<const EncodedSite>(EncodedSite{site, dumpJson(site.toJson())});
            }
        }
        if (i > 0) {
            sites += ',';
        }
        sites += hit->text;
        next.push_back(std::move(hit));
    }
    sites += ']';
    siteCache_ = std::move(next);

    std::string restText = dumpJson(encodeSettings(false));
    // The workspaces come first; the other keys follow in their order.
    std::string text;
    text.reserve(sites.size() + restText.size() + 16);
    text += R"({"workspaces":)";
    text += sites;
    text += ',';
    text.append(restText, 1);
    return text;
}

namespace {

// Reads each key on its own. A key that is present (not null) but cannot be read takes its
// default and marks the file as losing data on the next save.
class TolerantReader {
public:
    explicit TolerantReader(const Json& object) : object_(object) {}

    bool lostData() const { return lost_; }

    template <class T>
    T get(std::string_view key, std::optional<T> value, T fallback) {
        if (value) {
            return std::move(*value);
        }
        noteLoss(key);
        return fallback;
    }

    std::string string(std::string_view key, std::string fallback) {
        return get(key, jsonString(object_, key), std::move(fallback));
    }
    bool boolean(std::string_view key, bool fallback) {
        return get(key, jsonBool(object_, key), fallback);
    }
    std::int64_t integer(std::string_view key, std::int64_t fallback) {
        return get(key, jsonInt(object_, key), fallback);
    }
    template <class E>
    E enumeration(std::string_view key, std::optional<E> (*parse)(std::string_view), E fallback) {
        std::optional<std::string> text = jsonString(object_, key);
        return get(key, text ? parse(*text) : std::nullopt, fallback);
    }
    std::optional<Uuid> optionalUuid(std::string_view key) {
        std::optional<Uuid> value = jsonUuid(object_, key);
        if (!value) {
            noteLoss(key);
        }
        return value;
    }
    // The list is read whole: one element that cannot be read empties it.
    template <class T>
    std::vector<T> list(std::string_view key) {
        const Json* array = jsonMember(object_, key);
        std::vector<T> out;
        if (array != nullptr && array->is_array()) {
            out.reserve(array->size());
            for (const Json& element : *array) {
                std::optional<T> value = T::fromJson(element);
                if (!value) {
                    noteLoss(key);
                    return {};
                }
                out.push_back(std::move(*value));
            }
            return out;
        }
        noteLoss(key);
        return {};
    }

private:
    void noteLoss(std::string_view key) {
        if (jsonIsPresent(object_, key)) {
            lost_ = true;
        }
    }

    const Json& object_;
    bool lost_ = false;
};

}  // namespace

void SettingsStore::load() {
    auto unreadable = [this](const std::string& why) {
        setAsideBeforeWrite_ = true;
        loadError_ = "Settings could not be read: " + why;
        std::fprintf(stderr,
                     "settings: %s; starting from the defaults, the file is kept aside at the "
                     "first save\n",
                     why.c_str());
    };
    Result<std::string> bytes = files::read(file_, kMaxFileBytes);
    if (!bytes) {
        if (bytes.error().code != ErrorCode::NotFound) unreadable(bytes.error().detail);
        return;
    }
    std::optional<Json> json = parseJson(*bytes);
    if (!json || !json->is_object()) {
        unreadable(file_.string() + " is not a settings object in JSON");
        return;
    }

    TolerantReader in(*json);
    auto workspaces = in.list<SiteWorkspace>("workspaces");
    auto activeWorkspaceID = in.optionalUuid("activeWorkspaceID");
    auto providerID = in.string("providerID", "openai");
    auto model = in.string("model", "");
    auto autoCommit = in.boolean("autoCommit", false);
    auto smartRouting = in.boolean("smartRouting", false);
    auto routing =
        in.enumeration("routingStrategy", routingStrategyFromRawValue, qv::RoutingStrategy::Code);
    auto theme = in.enumeration("themeMode", themeModeFromRawValue, qv::ThemeMode::System);
    auto onboarded = in.boolean("hasCompletedOnboarding", false);
    auto customBaseURL = in.string("customBaseURL", "");
    auto customModel = in.string("customModel", "");
    auto cloudSync = in.boolean("cloudSyncEnabled", false);
    auto accounts = in.list<GitHubCredential>("githubAccounts");
    auto bridgeEnabled = in.boolean("localBridgeEnabled", false);
    auto bridgePort = in.integer("localBridgePort", 0);
    auto preferOnDevice = in.boolean("preferOnDevice", false);
    auto updateFeedURL = in.string("updateFeedURL", "");
    auto soundsEnabled = in.boolean("notificationSoundsEnabled", true);
    auto completion =
        in.enumeration("completionSound", notificationSoundFromRawValue, NotificationSound::Tink);
    auto error =
        in.enumeration("errorSound", notificationSoundFromRawValue, NotificationSound::Basso);
    setAsideBeforeWrite_ = in.lostData();

    // One save once all are in, so the file ends up holding exactly the loaded values and never
    // a mix of loaded values and defaults.
    loading_ = true;
    setWorkspaces(std::move(workspaces));
    setActiveWorkspaceID(activeWorkspaceID);
    setProviderID(std::move(providerID));
    setModel(std::move(model));
    setAutoCommit(autoCommit);
    setSmartRouting(smartRouting);
    setRoutingStrategy(routing);
    setThemeMode(theme);
    setHasCompletedOnboarding(onboarded);
    setCustomBaseURL(std::move(customBaseURL));
    setCustomModel(std::move(customModel));
    setCloudSyncEnabled(cloudSync);
    setGithubAccounts(std::move(accounts));
    setLocalBridgeEnabled(bridgeEnabled);
    setLocalBridgePort(bridgePort);
    setPreferOnDevice(preferOnDevice);
    setUpdateFeedURL(std::move(updateFeedURL));
    setNotificationSoundsEnabled(soundsEnabled);
    setCompletionSound(completion);
    setErrorSound(error);
    loading_ = false;
    save();
}

void SettingsStore::assigned(Property property) {
    if (!loading_) save();
    changed_.emit(property);
}

void SettingsStore::setWorkspaces(std::vector<SiteWorkspace> value) {
    workspaces_ = std::move(value);
    assigned(Property::Workspaces);
}
void SettingsStore::setActiveWorkspaceID(std::optional<Uuid> value) {
    activeWorkspaceID_ = value;
    assigned(Property::ActiveWorkspaceID);
}
void SettingsStore::setProviderID(std::string value) {
    providerID_ = std::move(value);
    assigned(Property::ProviderID);
}
void SettingsStore::setModel(std::string value) {
    model_ = std::move(value);
    assigned(Property::Model);
}
void SettingsStore::setAutoCommit(bool value) {
    autoCommit_ = value;
    assigned(Property::AutoCommit);
}
void SettingsStore::setSmartRouting(bool value) {
    smartRouting_ = value;
    assigned(Property::SmartRouting);
}
void SettingsStore::setRoutingStrategy(qv::RoutingStrategy value) {
    routingStrategy_ = value;
    assigned(Property::RoutingStrategy);
}
void SettingsStore::setThemeMode(qv::ThemeMode value) {
    themeMode_ = value;
    assigned(Property::ThemeMode);
}
void SettingsStore::setHasCompletedOnboarding(bool value) {
    hasCompletedOnboarding_ = value;
    assigned(Property::HasCompletedOnboarding);
}
void SettingsStore::setNotificationSoundsEnabled(bool value) {
    notificationSoundsEnabled_ = value;
    assigned(Property::NotificationSoundsEnabled);
}
void SettingsStore::setCompletionSound(NotificationSound value) {
    completionSound_ = value;
    assigned(Property::CompletionSound);
}
void SettingsStore::setErrorSound(NotificationSound value) {
    errorSound_ = value;
    assigned(Property::ErrorSound);
}
void SettingsStore::setCustomBaseURL(std::string value) {
    customBaseURL_ = std::move(value);
    assigned(Property::CustomBaseURL);
}
void SettingsStore::setCustomModel(std::string value) {
    customModel_ = std::move(value);
    assigned(Property::CustomModel);
}
void SettingsStore::setCloudSyncEnabled(bool value) {
    cloudSyncEnabled_ = value;
    assigned(Property::CloudSyncEnabled);
}
void SettingsStore::setLocalBridgeEnabled(bool value) {
    localBridgeEnabled_ = value;
    assigned(Property::LocalBridgeEnabled);
}
void SettingsStore::setLocalBridgePort(std::int64_t value) {
    localBridgePort_ = value;
    assigned(Property::LocalBridgePort);
}
void SettingsStore::setPreferOnDevice(bool value) {
    preferOnDevice_ = value;
    assigned(Property::PreferOnDevice);
}
void SettingsStore::setUpdateFeedURL(std::string value) {
    updateFeedURL_ = std::move(value);
    assigned(Property::UpdateFeedURL);
}
void SettingsStore::setGithubAccounts(std::vector<GitHubCredential> value) {
    githubAccounts_ = std::move(value);
    assigned(Property::GithubAccounts);
}

void SettingsStore::assignPairedProviderIDs(std::set<std::string> value) {
    pairedProviderIDs_ = std::move(value);
    changed_.emit(Property::PairedProviderIDs);
}
void SettingsStore::assignReadyWorkspaceIDs(std::set<Uuid> value) {
    readyWorkspaceIDs_ = std::move(value);
    changed_.emit(Property::ReadyWorkspaceIDs);
}
void SettingsStore::assignGitHubTokenKeys(std::set<std::string> value) {
    gitHubTokenKeys_ = std::move(value);
    changed_.emit(Property::GitHubTokenKeys);
}

}  // namespace qv
