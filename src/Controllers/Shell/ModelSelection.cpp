/*
 * Works out which provider and model the settings lead to, and builds the lists from which another
 * can be chosen. An empty model setting stands for the provider's default throughout: current()
 * shows the default's name for it, modelRows() gives it the first row, and select() writes it. The
 * on-device preference outranks the stored provider id, so reading and writing both deal with that
 * flag first.
 */
#include "Controllers/Shell/ModelSelection.h"

#include "DesignSystem/TopBarMetrics.h"
#include "Platform/Core/OnDeviceModel.h"
#include "Providers/ProviderRegistry.h"
#include "Services/Settings/SettingsStore.h"

namespace qv {

// The provider is compared too, so the same model name under another provider is shown in full, as
// is any name not listed here.
std::string ModelSelection::label(std::string_view providerID, std::string_view model) {
    if (providerID == "deepseek") {
        if (model == "deepseek-v4-pro") return "V4 Pro";
        if (model == "deepseek-v4-flash") return "V4 Flash";
    }
    return std::string(model);
}

std::string ModelSelection::effectiveProviderID(const SettingsStore& settings) {
    return settings.preferOnDevice() ? "ondevice" : settings.providerID();
}

ModelSelection ModelSelection::current(const SettingsStore& settings) {
    ModelSelection selection;
    selection.providerID = effectiveProviderID(settings);
    auto info = provider_registry::info(selection.providerID);
    // An id the registry lacks still yields something to draw: placeholder name and icon, the raw
    // model name, and `known` left false.
    if (!info) {
        selection.providerName = "Provider";
        selection.providerIcon = "cpu";
        selection.modelLabel = settings.model().empty() ? "Model" : settings.model();
        return selection;
    }
    selection.known = true;
    selection.providerName = info->displayName;
    selection.providerIcon = info->icon;
    selection.modelLabel = label(
        info->id, settings.model().empty() ? defaultModel(settings, *info) : settings.model());
    return selection;
}

std::string ModelSelection::defaultModel(const SettingsStore& settings,
                                         const ProviderInfo& provider) {
    // The custom provider's default comes from the settings, not from its catalog entry.
    if (provider.id == "custom")
        return provider_registry::customEndpointModel(settings.customModel());
    return provider.defaultModel;
}

namespace model_catalog {

std::vector<ProviderInfo> pairedProviders(const SettingsStore& settings,
                                          const OnDeviceModel* onDevice) {
    std::vector<ProviderInfo> out;
    const auto& paired = settings.pairedProviderIDs();
    for (const auto& provider : provider_registry::catalog()) {
        bool offered = false;
        if (provider.id == "ondevice") {
            // The availability is cached by the model; asking blocks nothing.
            offered = onDevice && onDevice->isAvailable();
        } else if (provider.id == "custom") {
            // A key alone is not enough here: without an address there is no endpoint to offer.
            offered = !settings.customBaseURL().empty() && paired.contains("custom");
        } else {
            offered = paired.contains(provider.id);
        }
        if (offered) out.push_back(provider);
    }
    return out;
}

std::vector<ModelRow> modelRows(const SettingsStore& settings, const ProviderInfo& provider) {
    const std::string& inUse = settings.model();
    std::vector<ModelRow> rows;
    // Worded as the settings window's model menu words it.
    rows.push_back(
        {"Default (" +
             ModelSelection::label(provider.id, ModelSelection::defaultModel(settings, provider)) +
             ")",
         "", inUse.empty()});
    // An empty choice counts as listed because the default row already stands for it. With models
    // A and B and C in use, the loop leaves this false and C gets a fourth row, selected.
    bool listed = inUse.empty();
    for (const std::string& model : provider.models) {
        rows.push_back({ModelSelection::label(provider.id, model), model, inUse == model});
        listed = listed || inUse == model;
    }
    if (!listed) rows.push_back({ModelSelection::label(provider.id, inUse), inUse, true});
    return rows;
}

// Choosing the on-device provider leaves the stored provider id as it was. Any other choice must
// also clear the preference, or effectiveProviderID() would go on answering "ondevice".
void select(const ProviderInfo& provider, SettingsStore& settings) {
    if (provider.id == "ondevice") {
        settings.setPreferOnDevice(true);
    } else {
        settings.setPreferOnDevice(false);
        settings.setProviderID(provider.id);
    }
    // An explicit choice turns automatic routing off and falls back to the default model.
    settings.setSmartRouting(false);
    settings.setModel("");
}

// Thresholds are tested from the widest down, and a bar exactly at one gets that step's value.
double labelMinimumWidth(double barWidth) {
    if (barWidth >= TopBarMetrics::standardWidth) return 118;
    if (barWidth >= TopBarMetrics::reducedWidth) return 108;
    return 92;
}

double modelTextMaxWidth(double barWidth) {
    // The cases cover every density, so the return after the switch serves only a value outside
    // the enum.
    switch (TopBarMetrics{barWidth}.density()) {
        case TopBarMetrics::Density::Spacious:
            return 136;
        case TopBarMetrics::Density::Standard:
            return 116;
        case TopBarMetrics::Density::Reduced:
            return 90;
        case TopBarMetrics::Density::Tight:
            return 64;
        case TopBarMetrics::Density::Minimal:
            return 52;
    }
    return 52;
}

}  // namespace model_catalog

}  // namespace qv
