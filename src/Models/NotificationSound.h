#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace qv {

// The raw value names the sound file that the player looks up.
enum class NotificationSound {
    Glass,
    Tink,
    Pop,
    Purr,
    Submarine,
    Basso,
};

// Every case in the order used for choosing.
inline constexpr std::array kAllNotificationSounds{
    NotificationSound::Glass, NotificationSound::Tink,      NotificationSound::Pop,
    NotificationSound::Purr,  NotificationSound::Submarine, NotificationSound::Basso,
};

std::string_view rawValue(NotificationSound value);

// Matches the raw value exactly, case included.
std::optional<NotificationSound> notificationSoundFromRawValue(std::string_view text);

}  // namespace qv
