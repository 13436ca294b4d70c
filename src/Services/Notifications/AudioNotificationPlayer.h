#pragma once

#include <filesystem>
#include <optional>

#include "Models/NotificationSound.h"

namespace qv {

class SoundBackend;

// Plays the completion and error sounds. Each sound is a file in the sounds folder named after
// its raw value ("Submarine.wav"). Whether sounds are enabled is the caller's test.
class AudioNotificationPlayer {
public:
    AudioNotificationPlayer() = delete;

    enum class Outcome {
        NoFile,   // no file for the sound: silence
        Silent,   // no sound module or sound server, or it refused the file: silence
        Started,  // playing in the sound server
    };

    // Starts playing and returns at once. A missing file, no sound server or any playback
    // failure is silence, never an error; the outcome says which. Main thread only.
    static Outcome play(NotificationSound sound);

    // Plays `file` through `backend`, the sound module's; without one (the module is missing or
    // not this build's), silence.
    static Outcome playWith(const std::filesystem::path& file, SoundBackend* backend);

    // Overrides where sounds are looked up (the application's data folder, a test folder).
    // Without it the installed folder next to the executable, then the system data folders,
    // then the source tree's resources are tried.
    static void setSoundsFolder(std::filesystem::path folder);

    // The file `play` would use, or nothing when it does not exist.
    static std::optional<std::filesystem::path> soundFile(NotificationSound sound);
};

}  // namespace qv
