#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Models/ProviderInfo.h"

namespace qv {

class OnDeviceModel;
class SettingsStore;

// One row of the model popover's model section; an empty `model` is the provider's default.
struct ModelRow {
    std::string title;
    std::string model;
    bool selected = false;
    bool operator==(const ModelRow&) const = default;
};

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
    // The model the provider answers with when none is chosen: a custom endpoint's is the model
    // name typed for it.
    static std::string defaultModel(const SettingsStore& settings, const ProviderInfo& provider);
};

// Which providers the model popover offers and what choosing one writes.
namespace model_catalog {

// Registry order: the on-device provider when its model is available; the custom provider
// with an address and a paired key; any other with a paired key.
std::vector<ProviderInfo> pairedProviders(const SettingsStore& settings,
                                          const OnDeviceModel* onDevice);
// The model section for the provider: the default row, the provider's models, and the model in
// use when it is none of them, so that the choice in effect always has its row.
std::vector<ModelRow> modelRows(const SettingsStore& settings, const ProviderInfo& provider);
// Each setter saves on its own.
void select(const ProviderInfo& provider, SettingsStore& settings);
// The width rules of the control at a bar width: least label width and most model text width.
double labelMinimumWidth(double barWidth);
double modelTextMaxWidth(double barWidth);

}  // namespace model_catalog

}  // namespace qv
