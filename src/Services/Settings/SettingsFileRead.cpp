#include "Services/Settings/SettingsFileRead.h"

#include <exception>
#include <string_view>
#include <utility>

#include "Platform/Core/BackgroundFileWriter.h"
#include "Platform/Core/Files.h"
#include "Platform/Core/HeapTrim.h"
#include "Platform/Core/Json.h"

namespace qv {

namespace {

// Past this, what reading the file leaves free is given back to the system.
constexpr size_t kLargeFileBytes = 1u << 20;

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

SettingsFileContents unreadable(std::string why) {
    SettingsFileContents out;
    out.outcome = SettingsFileContents::Outcome::Unreadable;
    out.unreadableReason = std::move(why);
    return out;
}

SettingsFileContents decode(const std::filesystem::path& file, std::string bytes) {
    std::optional<Json> json = parseJson(bytes);
    bytes.clear();
    bytes.shrink_to_fit();
    if (!json || !json->is_object()) {
        return unreadable(file.string() + " is not a settings object in JSON");
    }

    SettingsFileContents out;
    out.outcome = SettingsFileContents::Outcome::Read;
    TolerantReader in(*json);
    out.workspaces = in.list<SiteWorkspace>("workspaces");
    out.activeWorkspaceID = in.optionalUuid("activeWorkspaceID");
    out.providerID = in.string("providerID", "openai");
    out.model = in.string("model", "");
    out.autoCommit = in.boolean("autoCommit", false);
    out.smartRouting = in.boolean("smartRouting", false);
    out.routingStrategy =
        in.enumeration("routingStrategy", routingStrategyFromRawValue, RoutingStrategy::Code);
    out.themeMode = in.enumeration("themeMode", themeModeFromRawValue, ThemeMode::System);
    out.hasCompletedOnboarding = in.boolean("hasCompletedOnboarding", false);
    out.customBaseURL = in.string("customBaseURL", "");
    out.customModel = in.string("customModel", "");
    out.cloudSyncEnabled = in.boolean("cloudSyncEnabled", false);
    out.githubAccounts = in.list<GitHubCredential>("githubAccounts");
    out.localBridgeEnabled = in.boolean("localBridgeEnabled", false);
    out.localBridgePort = in.integer("localBridgePort", 0);
    out.preferOnDevice = in.boolean("preferOnDevice", false);
    out.updateFeedURL = in.string("updateFeedURL", "");
    out.notificationSoundsEnabled = in.boolean("notificationSoundsEnabled", true);
    out.completionSound =
        in.enumeration("completionSound", notificationSoundFromRawValue, NotificationSound::Tink);
    out.errorSound =
        in.enumeration("errorSound", notificationSoundFromRawValue, NotificationSound::Basso);
    out.lostData = in.lostData();
    return out;
}

}  // namespace

SettingsFileContents SettingsFileRead::readNow(const std::filesystem::path& file) {
    try {
        Result<std::string> bytes = files::read(file, SettingsFileRead::kMaxFileBytes);
        if (!bytes) {
            if (bytes.error().code == ErrorCode::NotFound) return {};
            return unreadable(bytes.error().detail);
        }
        const bool large = bytes->size() >= kLargeFileBytes;
        std::string digest = BackgroundFileWriter::digestOf(*bytes);
        SettingsFileContents contents = decode(file, std::move(*bytes));
        contents.digest = std::move(digest);
        // The file's bytes and its document are gone by now; a large file's would otherwise stay
        // with the process for the whole run, free but not given back.
        if (large) releaseFreeHeap();
        return contents;
    } catch (const std::exception& error) {
        // Out of memory on a huge file, most likely: unreadable, so the file is kept, never
        // replaced by the defaults.
        return unreadable("cannot read " + file.string() + ": " + error.what());
    }
}

std::shared_ptr<SettingsFileRead> SettingsFileRead::start(std::filesystem::path file) {
    auto read = std::make_shared<SettingsFileRead>(std::move(file));
    // A thread of its own rather than a main-loop task: the store is made before the main loop
    // runs, and its maker waits for this result.
    read->result_ = std::async(std::launch::async, [path = read->file_] { return readNow(path); });
    return read;
}

SettingsFileRead::SettingsFileRead(std::filesystem::path file) : file_(std::move(file)) {}

SettingsFileRead::~SettingsFileRead() {
    if (result_.valid()) result_.wait();
}

SettingsFileContents SettingsFileRead::take() {
    if (!result_.valid()) return readNow(file_);
    return result_.get();
}

}  // namespace qv
