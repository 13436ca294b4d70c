/*
 * Turns notification sounds into text and back; the reverse look-up compares against rawValue, so
 * the texts are written only once.
 */
#include "Models/NotificationSound.h"

namespace qv {

std::string_view rawValue(NotificationSound value) {
    switch (value) {
        case NotificationSound::Glass:
            return "Glass";
        case NotificationSound::Tink:
            return "Tink";
        case NotificationSound::Pop:
            return "Pop";
        case NotificationSound::Purr:
            return "Purr";
        case NotificationSound::Submarine:
            return "Submarine";
        case NotificationSound::Basso:
            return "Basso";
    }
    // Reached only by a value outside the enum, such as one cast from an integer.
    return {};
}

std::optional<NotificationSound> notificationSoundFromRawValue(std::string_view text) {
    // A case missing from this array would have a text but never be found by it.
    for (NotificationSound value : kAllNotificationSounds) {
        if (rawValue(value) == text) {
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace qv
