/*
 * Keeps the settings in memory, fills them from a JSON file at construction and submits the whole
 * file again after an assignment. A setter stores its value and calls assigned, which saves,
 * except during loading, and then emits the property. A save goes to a background writer, which
 * encodes the sites on its own thread and reports failures through lastError and signalError. The
 * paired provider, ready workspace and token key sets are announced to observers but are not part
 * of the file.
 */
#include "Services/Settings/SettingsStore.h"

#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <limits>
#include <string_view>
#include <system_error>
#include <utility>

#include "Platform/Core/Files.h"
#include "Services/Settings/SettingsFileRead.h"

namespace qv {

namespace {

constexpr const char* kFileName = "settings.json";

// Only the variable's presence counts, so an empty value also makes this a test host.
bool testHost() { return g_getenv("QV_TEST_HOST") != nullptr; }

// The file's text: the sites first, then the other settings (`rest`, an object in their order).
std::string encodeFile(const std::vector<SiteWorkspace>& sites, const std::string& rest) {
    // The text grows one site at a time, so no JSON document of the whole list has to exist beside
    // it.
    std::string text = R"({"workspaces":[)";
    for (size_t i = 0; i < sites.size(); ++i) {
        if (i > 0) text += ',';
        text += dumpJson(sites[i].toJson());
    }
    text += "],";
    // Copies rest from its second character: {"model":"x"} adds "model":"x"} and its closing brace
    // ends the whole file. An empty object would leave a comma before that brace, so rest must
    // hold at least one key; encodeSettings writes providerID in every case.
    text.append(rest, 1);
    return text;
}

// Resolves links in the part of the path that exists, so two spellings of one file compare equal
// even before the file is there. If that fails, the path is only tidied as text.
std::filesystem::path standardized(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    return error ? path.lexically_normal() : resolved;
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file, std::shared_ptr<Keychain> keychain,
                             std::filesystem::path productionFile,
                             std::shared_ptr<SettingsFileRead> read)
    : file_(std::move(file)),
      productionFile_(std::move(productionFile)),
      keychain_(std::move(keychain)),
      // A linked settings.json is the user's own arrangement: written through, and it stays.
      writer_(std::make_unique<BackgroundFileWriter>(
          file_, "settings", std::numeric_limits<size_t>::max(), files::AtLink::WriteThrough)) {
    // Where writes are refused, nothing beside the file is deleted either.
    if (!writeRefused()) {
        if (int removed = files::removeStaleTemporaries(file_); removed > 0) {
            std::fprintf(stderr,
                         "settings: removed %d temporary file(s) left by an interrupted save\n",
                         removed);
        }
    }
    // Comes after the writer is made, because load gives it the digest of the bytes read.
    load(std::move(read));
}

SettingsStore::~SettingsStore() = default;

// Both paths are resolved before they are compared, so a custom folder that reaches the real file
// through a link is refused too.
bool SettingsStore::writeRefused() const {
    // Tests never touch the user's real settings, whatever QV_SETTINGS_DIR says.
    return testHost() && standardized(file_) == standardized(productionFile_);
}

// A failed save hides a load error. The load error is not cleared by saving, so it is reported
// again once the writer has no failure to tell.
std::optional<std::string> SettingsStore::lastError() const {
    if (auto failed = writer_->lastError()) return "Settings could not be saved: " + *failed;
    return loadError_;
}

// Carries the writer's outcomes only. A load error is set during construction and emits nothing
// here, so it has to be asked for with lastError.
sigc::signal<void()>& SettingsStore::signalError() { return writer_->signalOutcome(); }

void SettingsStore::flush() { writer_->flush(); }

// The location is worked out once; changing QV_SETTINGS_DIR or QV_TEST_HOST after the first call
// does not move the file.
const std::filesystem::path& SettingsStore::fileURL() {
    static const std::filesystem::path file = locateFile();
    return file;
}

// A non-empty QV_SETTINGS_DIR wins, then the test folder, then the production folder. The process
// id keeps test processes running at the same time apart: with /tmp as the temporary folder,
// process 4321 uses /tmp/Quorvane-tests-4321/settings.json.
std::filesystem::path SettingsStore::locateFile() {
    std::filesystem::path folder;
    const char* custom = g_getenv("QV_SETTINGS_DIR");
    if (custom != nullptr && *custom != '\0') {
        std::error_code error;
        // A relative folder is tied to the working directory of this moment, so a later change of
        // directory does not move the file.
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

// Ignores both environment switches of locateFile, so it names the real file even in a test host.
std::filesystem::path SettingsStore::productionFileURL() {
    return std::filesystem::path(g_get_user_data_dir()) / "Quorvane" / kFileName;
}

// Submits a snapshot: the shared site list and the other settings already turned into text, so
// assignments made later cannot alter a save under way. The request to set the old file aside is
// exchanged for false, so it goes with one save only.
void SettingsStore::save() {
    if (writeRefused()) {
        return;
    }
    // The sites, nearly all of a large file, are encoded on the writer's thread from the very
    // list the store holds, which no one changes; the other settings are a few hundred bytes.
    writer_->submit([sites = workspaces_,
                     rest = dumpJson(encodeSettings(false))] { return encodeFile(*sites, rest); },
                    std::exchange(setAsideBeforeWrite_, false));
    // Runs when the save has been handed to the writer, which may be before it reaches the disk. A
    // refused save returns earlier and does not get here.
    if (onPersist) {
        onPersist();
    }
}

Json SettingsStore::encode() const { return encodeSettings(true); }

// Without the workspaces this gives the object that encodeFile joins to the sites. The keys must
// stay the ones SettingsFileRead decodes: a value under another name would silently come back as
// its default, since an absent key does not count as lost data.
Json SettingsStore::encodeSettings(bool withWorkspaces) const {
    Json json = Json::object();
    if (withWorkspaces) {
        Json sites = Json::array();
        for (const SiteWorkspace& site : *workspaces_) {
            sites.push_back(site.toJson());
        }
        json["workspaces"] = std::move(sites);
    }
    // With no active workspace the key is left out, which reads back as none without marking the
    // file as losing data.
    if (activeWorkspaceID_) {
        json["activeWorkspaceID"] = activeWorkspaceID_->str();
    }
    json["providerID"] = providerID_;
    json["model"] = model_;
    json["autoCommit"] = autoCommit_;
    json["smartRouting"] = smartRouting_;
    // Enumerations are stored by raw value, which the reader's parse functions turn back; one they
    // do not know becomes the default and marks lost data.
    json["routingStrategy"] = rawValue(routingStrategy_);
    json["themeMode"] = rawValue(themeMode_);
    json["hasCompletedOnboarding"] = hasCompletedOnboarding_;
    json["customBaseURL"] = customBaseURL_;
    json["customModel"] = customModel_;
    json["cloudSyncEnabled"] = cloudSyncEnabled_;
    // The reader takes this list whole, so a single account that does not read back would empty
    // it.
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

// The outside edit guard is set before the outcome is looked at, so it also holds for the missing
// and unreadable cases, which return early.
void SettingsStore::load(std::shared_ptr<SettingsFileRead> read) {
    // A read started for this very file is taken (waiting for it if needed); else the file is
    // read here.
    SettingsFileContents in =
        read && read->file() == file_ ? read->take() : SettingsFileRead::readNow(file_);
    // Only what was read here is ever replaced: an edit made since is another program's.
    writer_->guardOutsideEdits(in.digest, SettingsFileRead::kMaxFileBytes);
    switch (in.outcome) {
        // No setter runs, so the members keep the values they were constructed with.
        case SettingsFileContents::Outcome::Missing:
            return;
        case SettingsFileContents::Outcome::Unreadable:
            // Stays set until the first save passes it to the writer.
            setAsideBeforeWrite_ = true;
            loadError_ = "Settings could not be read: " + in.unreadableReason;
            std::fprintf(stderr,
                         "settings: %s; starting from the defaults, the file is kept aside at the "
                         "first save\n",
                         in.unreadableReason.c_str());
            return;
        case SettingsFileContents::Outcome::Read:
            break;
    }
    // A themeMode that cannot be parsed, for example, loads as System with lostData set, so the
    // first save asks for the old file to be set aside before it drops that value.
    setAsideBeforeWrite_ = in.lostData;

    // Loading changes nothing, so it writes nothing: the file stays as it was read until a
    // setting is assigned.
    loading_ = true;
    // Going through the setters builds the shared site list and emits each property as a later
    // assignment would; only the save is held back.
    setWorkspaces(std::move(in.workspaces));
    setActiveWorkspaceID(in.activeWorkspaceID);
    setProviderID(std::move(in.providerID));
    setModel(std::move(in.model));
    setAutoCommit(in.autoCommit);
    setSmartRouting(in.smartRouting);
    setRoutingStrategy(in.routingStrategy);
    setThemeMode(in.themeMode);
    setHasCompletedOnboarding(in.hasCompletedOnboarding);
    setCustomBaseURL(std::move(in.customBaseURL));
    setCustomModel(std::move(in.customModel));
    setCloudSyncEnabled(in.cloudSyncEnabled);
    setGithubAccounts(std::move(in.githubAccounts));
    setLocalBridgeEnabled(in.localBridgeEnabled);
    setLocalBridgePort(in.localBridgePort);
    setPreferOnDevice(in.preferOnDevice);
    setUpdateFeedURL(std::move(in.updateFeedURL));
    setNotificationSoundsEnabled(in.notificationSoundsEnabled);
    setCompletionSound(in.completionSound);
    setErrorSound(in.errorSound);
    // Must be cleared at the end, or no later assignment would be saved.
    loading_ = false;
}

// Values are not compared, so assigning an equal one saves and emits again. Saving comes before
// emitting: if a slot assigns another setting, its own save is submitted after this one and holds
// both values, so the newest state is submitted last.
void SettingsStore::assigned(Property property) {
    if (!loading_) save();
    changed_.emit(property);
}

void SettingsStore::setWorkspaces(std::vector<SiteWorkspace> value) {
    // A new list replaces the old one instead of changing it, because the writer's thread may
    // still be encoding the old one; the shared pointer keeps that alive until the save is done
    // with it.
    workspaces_ = std::make_shared<const std::vector<SiteWorkspace>>(std::move(value));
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

// This set and the two below emit directly instead of calling assigned: encodeSettings does not
// write them, so a save would only repeat what the file already holds.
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
