/*
 * Checks how a notification sound is found on disk and played, and that failure ends in an Outcome
 * value instead of an error. A lookup joins the folder given to setSoundsFolder with a name made
 * from the sound's raw value, and playing then goes through a sound module loaded at run time.
 * Whether a sound can really be heard depends on the machine, so the tests pin the exact outcome
 * only where it is certain.
 */
#include "Services/Notifications/AudioNotificationPlayer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "Services/Notifications/SoundBackend.h"
#include "Support/ProcessMaps.h"
#include "Support/SourceDir.h"
#include "Support/TempDir.h"

namespace qv {
namespace {

class AudioNotificationPlayerTest : public ::testing::Test {
protected:
    // The sounds folder is static state of the player, so it is put back after each test;
    // otherwise a later test would look in a deleted temporary folder.
    void TearDown() override { AudioNotificationPlayer::setSoundsFolder(kShippedSounds); }

    static inline const std::filesystem::path kShippedSounds =
        test::sourceDir() / "resources" / "sounds";
};

TEST_F(AudioNotificationPlayerTest, EverySoundShipsAsAFileNamedAfterItsRawValue) {
    AudioNotificationPlayer::setSoundsFolder(kShippedSounds);
    for (NotificationSound sound : kAllNotificationSounds) {
        auto file = AudioNotificationPlayer::soundFile(sound);
        ASSERT_TRUE(file) << rawValue(sound);
        EXPECT_EQ(file->filename(), std::string(rawValue(sound)) + ".wav");
        std::ifstream in(*file, std::ios::binary);
        char header[4] = {};
        in.read(header, 4);
        // A WAV file starts with these four bytes. The array has no terminating NUL, hence the
        // explicit length.
        EXPECT_EQ(std::string(header, 4), "RIFF");
        EXPECT_LT(std::filesystem::file_size(*file), 100u * 1024u);
    }
}

TEST_F(AudioNotificationPlayerTest, LooksUpTheCapitalisedName) {
    test::TempDir dir;
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // lookup. The test needs a file system that tells upper from lower case.
    std::ofstream(dir / "submarine.wav") << "lower-case name";
    AudioNotificationPlayer::setSoundsFolder(dir.path());
    EXPECT_EQ(AudioNotificationPlayer::soundFile(NotificationSound::Submarine), std::nullopt);
    std::ofstream(dir / "Submarine.wav") << "x";
    EXPECT_EQ(AudioNotificationPlayer::soundFile(NotificationSound::Submarine),
              dir / "Submarine.wav");
}

TEST_F(AudioNotificationPlayerTest, MissingFileOrNoSoundServerIsSilence) {
    using Outcome = AudioNotificationPlayer::Outcome;
    test::TempDir empty;
    AudioNotificationPlayer::setSoundsFolder(empty.path());
    EXPECT_EQ(AudioNotificationPlayer::play(NotificationSound::Basso), Outcome::NoFile);

    // A file that is not audio is silence, with or without a sound server.
    std::ofstream(empty / "Pop.wav") << "not audio";
    EXPECT_EQ(AudioNotificationPlayer::play(NotificationSound::Pop), Outcome::Silent);

    // Real files are found and return normally; where nothing can play them, silently.
    AudioNotificationPlayer::setSoundsFolder(kShippedSounds);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Looks for signs of a sound server or device. If there are any, the result still depends on
    // the machine, so the loop only rules out NoFile; without them it must be Silent.
    const bool canPlay =
        std::getenv("PULSE_SERVER") != nullptr || std::filesystem::exists("/dev/snd") ||
        (runtime && std::filesystem::exists(std::filesystem::path(runtime) / "pulse" / "native"));
    for (NotificationSound sound : kAllNotificationSounds) {
        SCOPED_TRACE(rawValue(sound));
        const Outcome outcome = AudioNotificationPlayer::play(sound);
        EXPECT_NE(outcome, Outcome::NoFile);
        if (!canPlay) {
            EXPECT_EQ(outcome, Outcome::Silent);
        }
    }
}

// libcanberra is loaded with the first sound, not with the program; a sound module that is missing
// or not this build's leaves every sound silent and plays nothing through another library.
TEST_F(AudioNotificationPlayerTest, TheSoundLibraryComesWithTheModule) {
    using Outcome = AudioNotificationPlayer::Outcome;
    const std::filesystem::path file = kShippedSounds / "Glass.wav";
    test::TempDir dir;
    // The folder is empty, so loading fails, which shows as a null object.
    const modules::Loaded<SoundBackend> missing =
        modules::load<SoundBackend>(sound_module::spec(), (dir / "quorvane-sound.so").string());
    ASSERT_EQ(missing.object, nullptr);
    // The sound file itself exists, so the silence comes from the null backend alone.
    EXPECT_EQ(AudioNotificationPlayer::playWith(file, missing.object), Outcome::Silent);

    const modules::Loaded<SoundBackend>& shared = sound_module::shared();
    ASSERT_NE(shared.object, nullptr) << shared.error;
    EXPECT_TRUE(test::libraryMapped("libcanberra"));
    // Compares addresses: a second call must return the same object, not load the module again.
    EXPECT_EQ(&sound_module::shared(), &shared) << "loaded once";
}

}  // namespace
}  // namespace qv
