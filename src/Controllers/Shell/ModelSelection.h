#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Models/ProviderInfo.h"

namespace qv {

class OnDeviceModel;
class SettingsStore;

// The provider and model the agent will use, as the model control shows them.
struct ModelSelection {
    std::string providerID;
    std::string providerName;
    std::string providerIcon;
    std::string modelLabel;
    // Whether the registry knows the provider (an unknown one is drawn muted).
    bool known = false;

    static ModelSelection current(const SettingsStore& settings);
    // The identifier as shown: the two DeepSeek V4 models get short names.
    static std::string label(std::string_view providerID, std::string_view model);
    // "ondevice" when the on-device model is preferred, else the provider setting.
    static std::string effectiveProviderID(const SettingsStore& settings);
};

// Which providers the model popover offers and what choosing one writes.
namespace ModelCatalog {

// Registry order: the on-device provider when its model is available; the custom provider
// with an address and a paired key; any other with a paired key.
std::vector<ProviderInfo> pairedProviders(const SettingsStore& settings,
                                          const OnDeviceModel* onDevice);
// Each setter saves on its own.
void select(const ProviderInfo& provider, SettingsStore& settings);
// The width rules of the control at a bar width: least label width and most model text width.
double labelMinimumWidth(double barWidth);
double modelTextMaxWidth(double barWidth);

}  // namespace ModelCatalog

}  // namespace qv
