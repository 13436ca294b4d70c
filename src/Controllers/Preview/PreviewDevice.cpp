/*
 * Maps each viewport preset to its stored name, icon name and page width, and turns a stored name
 * back into a preset. The spellings in rawValue and deviceFromPreference must stay in step, or a
 * saved choice of Mobile or Tablet comes back as Desktop.
 */
#include "Controllers/Preview/PreviewDevice.h"

namespace qv {

std::string_view rawValue(PreviewDevice device) {
    switch (device) {
        case PreviewDevice::Mobile:
            return "Mobile";
        case PreviewDevice::Tablet:
            return "Tablet";
        case PreviewDevice::Desktop:
            return "Desktop";
    }
    return "Desktop";
}

std::string_view icon(PreviewDevice device) {
    switch (device) {
        case PreviewDevice::Mobile:
            return "iphone";
        case PreviewDevice::Tablet:
            return "ipad";
        case PreviewDevice::Desktop:
            return "macbook";
    }
    return "macbook";
}

std::optional<int> pageWidth(PreviewDevice device) {
    switch (device) {
        case PreviewDevice::Mobile:
            return 390;
        case PreviewDevice::Tablet:
            return 768;
        case PreviewDevice::Desktop:
            return std::nullopt;
    }
    return std::nullopt;
}

PreviewDevice deviceFromPreference(const std::optional<std::string_view>& stored) {
    // An empty optional compares unequal to any text, so a missing preference falls through to
    // Desktop.
    if (stored == "Mobile") return PreviewDevice::Mobile;
    if (stored == "Tablet") return PreviewDevice::Tablet;
    return PreviewDevice::Desktop;
}

}  // namespace qv
