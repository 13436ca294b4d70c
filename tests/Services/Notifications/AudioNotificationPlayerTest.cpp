#include "Services/Notifications/AudioNotificationPlayer.h"

#include <gtest/gtest.h>

#include <fstream>

#include "Support/TempDir.h"

namespace qv {
namespace {

class AudioNotificationPlayerTest : public ::testing::Test {
protected:
    void TearDown() override { AudioNotificationPlayer::setSoundsFolder(kShippedSounds); }

    static inline const std::filesystem::path kShippedSounds =
        std::filesystem::path(QV_SOURCE_DIR) / "resources" / "sounds";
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
        EXPECT_EQ(std::string(header, 4), "RIFF");
        EXPECT_LT(std::filesystem::file_size(*file), 100u * 1024u);
    }
}

TEST_F(AudioNotificationPlayerTest, LooksUpTheCapitalisedName) {
    test::TempDir dir;
    std::ofstream(dir / "submarine.wav") << "lower-case name";
    AudioNotificationPlayer::setSoundsFolder(dir.path());
    EXPECT_EQ(AudioNotificationPlayer::soundFile(NotificationSound::Submarine), std::nullopt);
    std::ofstream(dir / "Submarine.wav") << "x";
    EXPECT_EQ(AudioNotificationPlayer::soundFile(NotificationSound::Submarine),
              dir / "Submarine.wav");
}

TEST_F(AudioNotificationPlayerTest, MissingFileOrNoSoundServerIsSilence) {
    test::TempDir empty;
    AudioNotificationPlayer::setSoundsFolder(empty.path());
    AudioNotificationPlayer::play(NotificationSound::Basso);

    // A file that is not audio, and real files without a sound server, return normally too.
    std::ofstream(empty / "Pop.wav") << "not audio";
    AudioNotificationPlayer::play(NotificationSound::Pop);
    AudioNotificationPlayer::setSoundsFolder(kShippedSounds);
    for (NotificationSound sound : kAllNotificationSounds) {
        AudioNotificationPlayer::play(sound);
    }
}

}  // namespace
}  // namespace qv
