#include "Controllers/Settings/OnDeviceTexts.h"

namespace qv::OnDeviceTexts {

OnDeviceCard card(OnDeviceAvailability availability) {
    switch (availability) {
        case OnDeviceAvailability::Available:
            return {"checkmark.seal.fill", Theme::Accent::Green, "Available",
                    "An on-device model is active on this computer. On-device inference is "
                    "ready."};
        case OnDeviceAvailability::NotEnabled:
            return {"xmark.seal.fill", Theme::Accent::Amber, "Unavailable",
                    "QV_ONDEVICE_URL is set but names no local model server on this computer. "
                    "Point it at a loopback address, such as http://127.0.0.1:11434/v1."};
        case OnDeviceAvailability::NotSupported:
            return {"xmark.seal.fill", Theme::Accent::Amber, "Unavailable",
                    "On-device inference needs a local model server (OpenAI-compatible, on this "
                    "computer) named by QV_ONDEVICE_URL."};
    }
    return card(OnDeviceAvailability::NotSupported);
}

SettingsLine providerStatus(OnDeviceAvailability availability) {
    if (availability == OnDeviceAvailability::Available) {
        return {"An on-device model is available on this computer.", "checkmark.circle.fill",
                Theme::success};
    }
    return {
        "An on-device model isn't available (requires a local model server named by "
        "QV_ONDEVICE_URL).",
        "exclamationmark.triangle.fill", Theme::warning};
}

}  // namespace qv::OnDeviceTexts
