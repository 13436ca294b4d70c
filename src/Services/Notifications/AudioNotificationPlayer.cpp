#include "Services/Notifications/AudioNotificationPlayer.h"

#include <canberra.h>
#include <glib.h>

#include <string>
#include <system_error>
#include <vector>

namespace qv {

namespace {

std::optional<std::filesystem::path>& overrideFolder() {
    static std::optional<std::filesystem::path> folder;
    return folder;
}

std::vector<std::filesystem::path> candidateFolders() {
    if (overrideFolder()) {
        return {*overrideFolder()};
    }
    std::vector<std::filesystem::path> folders;
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        folders.push_back(exe.parent_path().parent_path() / "share" / "quorvane" / "sounds");
    }
    for (const gchar* const* dir = g_get_system_data_dirs(); *dir != nullptr; ++dir) {
        folders.push_back(std::filesystem::path(*dir) / "quorvane" / "sounds");
    }
#ifdef QV_SOURCE_DIR
    folders.push_back(std::filesystem::path(QV_SOURCE_DIR) / "resources" / "sounds");
#endif
    return folders;
}

// Created on first use and kept for the life of the process; nullptr when libcanberra has no
// usable backend, which makes every later play a no-op.
ca_context* context() {
    static ca_context* shared = [] {
        ca_context* created = nullptr;
        if (ca_context_create(&created) != CA_SUCCESS) {
            return static_cast<ca_context*>(nullptr);
        }
        ca_context_change_props(created, CA_PROP_APPLICATION_NAME, "Quorvane",
                                CA_PROP_APPLICATION_ID, "app.quorvane.Quorvane", nullptr);
        return created;
    }();
    return shared;
}

}  // namespace

void AudioNotificationPlayer::setSoundsFolder(std::filesystem::path folder) {
    overrideFolder() = std::move(folder);
}

std::optional<std::filesystem::path> AudioNotificationPlayer::soundFile(NotificationSound sound) {
    const std::string name = std::string(rawValue(sound)) + ".wav";
    for (const std::filesystem::path& folder : candidateFolders()) {
        std::error_code error;
        std::filesystem::path file = folder / name;
        if (std::filesystem::is_regular_file(file, error)) {
            return file;
        }
    }
    return std::nullopt;
}

AudioNotificationPlayer::Outcome AudioNotificationPlayer::play(NotificationSound sound) {
    std::optional<std::filesystem::path> file = soundFile(sound);
    if (!file) {
        return Outcome::NoFile;
    }
    ca_context* ctx = context();
    if (ctx == nullptr) {
        return Outcome::Silent;
    }
    // Playback continues in libcanberra's backend; only the start is known here.
    const int started = ca_context_play(ctx, 0, CA_PROP_MEDIA_FILENAME, file->c_str(),
                                        CA_PROP_MEDIA_ROLE, "event", nullptr);
    return started == CA_SUCCESS ? Outcome::Started : Outcome::Silent;
}

}  // namespace qv
