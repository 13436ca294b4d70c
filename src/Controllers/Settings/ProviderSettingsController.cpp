/*
 * Presents the AI provider settings as a thin layer over the settings store: getters read it,
 * setters write to it, and its change signal is passed on. Labels, models and key links come from
 * the catalog row of the current provider. The API key works differently: its text lives in key_,
 * is read from the keychain in the background, and is written back only by saveKey. A read that
 * returns late must not overwrite a newer one or what the user has typed, which keyLoads_ and
 * typedSinceLoad_ guard against.
 */
#include "Controllers/Settings/ProviderSettingsController.h"

#include <sigc++/adaptors/track_obj.h>

#include "Controllers/Settings/OnDeviceTexts.h"
#include "Models/ProviderCatalog.h"

#include "Platform/Core/Keychain.h"
#include "Platform/Core/Text.h"
#include "Providers/OpenAICompatibleProvider.h"
#include "Providers/ProviderRegistry.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Settings/SettingsStoreOperations.h"

namespace qv {

ProviderSettingsController::ProviderSettingsController(Dependencies dependencies)
    : settings_(std::move(dependencies.settings)), onDevice_(std::move(dependencies.onDevice)) {
    // The slot captures this, and track_obj disconnects it when the controller is destroyed, so a
    // store that lives longer does not call into a dead object.
    settings_->signalChanged().connect(
        sigc::track_obj([this](SettingsStore::Property) { changed_.emit(); }, *this));
    // A runtime found or lost while the tab is open shows at once.
    if (onDevice_) {
        onDevice_->signalChanged().connect(sigc::track_obj([this] { changed_.emit(); }, *this));
    }
}

std::shared_ptr<ProviderSettingsController> ProviderSettingsController::create(
    Dependencies dependencies) {
    // Shared ownership is required because loadKey calls weak_from_this(). No key is read at this
    // point; that waits for loadKey or chooseProvider.
    return std::shared_ptr<ProviderSettingsController>(
        new ProviderSettingsController(std::move(dependencies)));
}

const std::vector<ProviderInfo>& ProviderSettingsController::providers() {
    return provider_registry::catalog();
}

const std::string& ProviderSettingsController::providerID() const {
    return settings_->providerID();
}

const std::string& ProviderSettingsController::model() const { return settings_->model(); }

const std::string& ProviderSettingsController::customBaseURL() const {
    return settings_->customBaseURL();
}

const std::string& ProviderSettingsController::customModel() const {
    return settings_->customModel();
}

bool ProviderSettingsController::smartRouting() const { return settings_->smartRouting(); }

RoutingStrategy ProviderSettingsController::routingStrategy() const {
    return settings_->routingStrategy();
}

void ProviderSettingsController::setModel(std::string model) {
    settings_->setModel(std::move(model));
}

void ProviderSettingsController::setCustomBaseURL(std::string url) {
    settings_->setCustomBaseURL(std::move(url));
}

void ProviderSettingsController::setCustomModel(std::string model) {
    settings_->setCustomModel(std::move(model));
}

void ProviderSettingsController::setSmartRouting(bool on) { settings_->setSmartRouting(on); }

void ProviderSettingsController::setRoutingStrategy(RoutingStrategy strategy) {
    settings_->setRoutingStrategy(strategy);
}

std::optional<ProviderInfo> ProviderSettingsController::currentRow() const {
    // The result may be empty, and the callers below each have a fallback for that, such as "auto"
    // or "API Key".
    return provider_registry::info(settings_->providerID());
}

std::string ProviderSettingsController::modelLabel(std::string_view rowID,
                                                   const std::string& model) {
    // The short names apply to this row only: "deepseek-v4-pro" becomes "V4 Pro" here, while the
    // same model under another provider keeps its full name.
    if (rowID == "deepseek") {
        if (model == "deepseek-v4-pro") return "V4 Pro";
        if (model == "deepseek-v4-flash") return "V4 Flash";
    }
    return model;
}

std::string ProviderSettingsController::defaultModelLabel() const {
    auto row = currentRow();
    if (!row) return "auto";
    // A custom endpoint's default is the model typed for it, which is what it is asked for.
    if (row->id == "custom")
        return provider_registry::customEndpointModel(settings_->customModel());
    return modelLabel(row->id, row->defaultModel);
}

std::vector<std::string> ProviderSettingsController::modelList() const {
    // A custom endpoint offers at most the one model typed for it, and none while that field is
    // empty.
    if (settings_->providerID() == "custom") {
        if (settings_->customModel().empty()) return {};
        return {settings_->customModel()};
    }
    auto row = currentRow();
    return row ? row->models : std::vector<std::string>{};
}

std::vector<ModelChoice> ProviderSettingsController::modelChoices() const {
    // The default entry comes first and does not depend on the list, so there is a choice to show
    // even when modelList() is empty.
    std::vector<ModelChoice> choices{{"Default (" + defaultModelLabel() + ")", ""}};
    auto row = currentRow();
    const std::string rowID = row ? row->id : std::string();
    for (const std::string& model : modelList()) {
        choices.push_back(ModelChoice{modelLabel(rowID, model), model});
    }
    return choices;
}

std::string_view ProviderSettingsController::strategyFootnote(RoutingStrategy strategy) {
    switch (strategy) {
        case RoutingStrategy::Budget:
            return "Prefer the cheapest capable model.";
        case RoutingStrategy::Quality:
            return "Prefer the strongest reasoning model.";
        case RoutingStrategy::Code:
            return "Prefer the best code-editing model.";
    }
    // Reached only by a value outside the enumerators above; without it the function could end
    // without returning.
    return "";
}

bool ProviderSettingsController::showsKey() const { return settings_->providerID() != "ondevice"; }

std::string ProviderSettingsController::keyLabel() const {
    auto row = currentRow();
    return row ? row->keyLabel : "API Key";
}

std::optional<std::string> ProviderSettingsController::keySourceURL() const {
    auto row = currentRow();
    // An unknown provider and a row without a link give the same result, so the caller has one
    // case to test.
    if (!row || row->keySourceURL.empty()) return std::nullopt;
    return row->keySourceURL;
}

std::optional<std::string> ProviderSettingsController::baseURLWarning() const {
    return OpenAICompatibleProvider::baseURLProblem(settings_->customBaseURL());
}

SettingsLine ProviderSettingsController::onDeviceStatus() const {
    // Without a model object the tab shows the same warning as for a model that is not available.
    return on_device_texts::providerStatus(onDevice_ ? onDevice_->availability()
                                                     : OnDeviceAvailability::NotSupported);
}

void ProviderSettingsController::chooseProvider(const std::string& id) {
    // The id has to be stored first, because loadKey builds the keychain account name from it; the
    // other way round, the previous provider's key would be read. The model is reset because the
    // old choice belonged to the previous provider.
    settings_->setProviderID(id);
    settings_->setModel("");
    loadKey();
}

void ProviderSettingsController::loadKey() {
    // Reset before the read starts, so only typing from here on makes its result unwanted.
    typedSinceLoad_ = false;
    // For "deepseek" the account read is "apikey.deepseek". The increased counter is this read's
    // ticket, and it makes the tickets of earlier reads out of date.
    detach(readKey(weak_from_this(), settings_->keychain(), "apikey." + settings_->providerID(),
                   ++keyLoads_));
}

Task<void> ProviderSettingsController::readKey(std::weak_ptr<ProviderSettingsController> page,
                                               std::shared_ptr<Keychain> keychain,
                                               std::string account, std::uint64_t ticket) {
    std::optional<std::string> stored = co_await keychain->getAsync(std::move(account));
    auto self = page.lock();
    // The page may have closed, a newer read may have started, or the user may have typed during
    // the wait. If reads 1 and 2 are both under way, keyLoads_ is 2, so read 1 is dropped
    // whichever returns first.
    if (!self || self->keyLoads_ != ticket || self->typedSinceLoad_) co_return;
    // With no stored key the text becomes empty, so the previous provider's key does not stay in
    // the field.
    self->key_ = stored.value_or("");
    self->keyLoaded_.emit(self->key_);
}

void ProviderSettingsController::keyEdited(std::string text) {
    // No signal is emitted, so the field that sent this text is not written to while the user
    // types.
    key_ = std::move(text);
    typedSinceLoad_ = true;
}

std::optional<std::string> ProviderSettingsController::saveKey() {
    // Only this copy is trimmed; key_ keeps the text as typed.
    std::string key(text::trimSpacesAndTabs(key_));
    // A returned text is the reason for refusal, and nothing is written in that case. An empty
    // result means that the save has been started, not that it has finished, since it runs
    // detached.
    if (text::hasControlCharacter(key)) return std::string(settings_store_operations::kBadKeyText);
    detach(
        settings_store_operations::setAPIKey(settings_, std::move(key), settings_->providerID()));
    return std::nullopt;
}

}  // namespace qv
