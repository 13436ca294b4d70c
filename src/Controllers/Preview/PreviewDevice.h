#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace qv {

// The viewport presets of the preview, in the order of the picker's segments. The raw value is
// the display name and the stored form under kPreviewDeviceKey.
enum class PreviewDevice { Mobile, Tablet, Desktop };

inline constexpr std::array<PreviewDevice, 3> kAllPreviewDevices{
    PreviewDevice::Mobile, PreviewDevice::Tablet, PreviewDevice::Desktop};

// The view preference shared by every preview screen.
inline constexpr const char* kPreviewDeviceKey = "preview.device";

std::string_view rawValue(PreviewDevice device);
std::string_view icon(PreviewDevice device);
// The page width of a fixed-width preset; none for Desktop, which fills the pane.
std::optional<int> pageWidth(PreviewDevice device);

// "Mobile" and "Tablet" name their presets; any other text, none included, means Desktop.
PreviewDevice deviceFromPreference(const std::optional<std::string_view>& stored);

}  // namespace qv
