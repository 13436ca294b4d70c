#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Controllers/Settings/SettingsLine.h"
#include "DesignSystem/Theme.h"
#include "Platform/Core/OnDeviceModel.h"

namespace qv {

// The availability card of the On-Device tab.
struct OnDeviceCard {
    std::string symbol;
    Theme::Accent accent = Theme::Accent::Amber;
    std::string title;
    std::string explanation;

    bool operator==(const OnDeviceCard&) const = default;
};

// What the settings window says about the on-device model in each of its states. The model is a
// local model runtime found on this computer, or the server named by QV_ONDEVICE_URL.
namespace on_device_texts {

inline constexpr const char* kSectionTitle = "On-Device Model";
inline constexpr const char* kPreferTitle = "Prefer on-device when available";
inline constexpr const char* kPreferDetail =
    "When on, the agent runs entirely on this computer \u2014 no network, no API key, no usage "
    "cost. Your cloud provider is used again the moment you switch this off.";
inline constexpr const char* kTextOnlyNote =
    "On-device models are text-only. The agent's live-page screenshot falls back to a text "
    "snapshot when running on-device.";
inline constexpr const char* kNoPickerNote =
    "There is no model to download or pick here: the local model runtime's first listed model "
    "runs.";
// The AI provider tab's note when the on-device provider is chosen.
inline constexpr const char* kProviderNote =
    "Runs fully offline using an on-device model. No API key required.";

OnDeviceCard card(const OnDeviceStatus& status);
// A runtime names its models, at any length: the card shows the first this many characters of
// a name, then "…".
inline constexpr std::size_t kShownModelCharacters = 80;
std::string shownModel(std::string_view model);
// "A", "A or B", "A, B or C".
std::string addressList(const std::vector<std::string>& addresses, const char* conjunction);
// The AI provider tab's status line: available, or not (for whatever reason).
SettingsLine providerStatus(OnDeviceAvailability availability);

}  // namespace on_device_texts

}  // namespace qv
