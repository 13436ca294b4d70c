/*
 * Finds a sound's .wav file in an ordered list of folders and hands its path to the sound backend.
 * The folders are worked out anew for each lookup, so a folder set by setSoundsFolder applies from
 * the next sound on.
 */
#include "Services/Notifications/AudioNotificationPlayer.h"

#include <glib.h>

#include <string>
#include <system_error>
#include <vector>

#include "Services/Notifications/SoundBackend.h"

namespace qv {

namespace {

std::optional<std::filesystem::path>& overrideFolder() {
    static std::optional<std::filesystem::path> folder;
    return folder;
}

// An override stands alone: a sound missing there is not looked for in the installed folders.
std::vector<std::filesystem::path> candidateFolders() {
    if (overrideFolder()) {
        return {*overrideFolder()};
    }
    std::vector<std::filesystem::path> folders;
    std::error_code error;
    // An executable at /usr/bin/app gives /usr after two parent steps, so
    // /usr/share/quorvane/sounds is tried first.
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

}  // namespace

void AudioNotificationPlayer::setSoundsFolder(std::filesystem::path folder) {
    overrideFolder() = std::move(folder);
}

std::optional<std::filesystem::path> AudioNotificationPlayer::soundFile(NotificationSound sound) {
    const std::string name = std::string(rawValue(sound)) + ".wav";
    for (const std::filesystem::path& folder : candidateFolders()) {
        std::error_code error;
        std::filesystem::path file = folder / name;
        // With the error_code overload, a folder that cannot be examined counts as having no file
        // and the search goes on instead of throwing.
        if (std::filesystem::is_regular_file(file, error)) {
            return file;
        }
    }
    return std::nullopt;
}

AudioNotificationPlayer::Outcome AudioNotificationPlayer::play(NotificationSound sound) {
    // The file comes first, so a missing one never causes the sound module to be loaded.
    std::optional<std::filesystem::path> file = soundFile(sound);
    if (!file) {
        return Outcome::NoFile;
    }
    return playWith(*file, sound_module::shared().object);
}

AudioNotificationPlayer::Outcome AudioNotificationPlayer::playWith(
    const std::filesystem::path& file, SoundBackend* backend) {
    if (backend == nullptr) return Outcome::Silent;
    return backend->play(file.string()) ? Outcome::Started : Outcome::Silent;
}

}  // namespace qv
