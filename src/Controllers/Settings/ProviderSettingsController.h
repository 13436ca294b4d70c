#pragma once

#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Controllers/Settings/SettingsLine.h"
#include "Models/ProviderInfo.h"
#include "Models/RoutingStrategy.h"
#include "Platform/Core/Task.h"

namespace qv {

class Keychain;
class OnDeviceModel;
class SettingsStore;

// One entry of the model picker: what it shows and the model setting it stands for ("" for the
// provider's default).
struct ModelChoice {
    std::string label;
    std::string model;

    bool operator==(const ModelChoice&) const = default;
};

// The AI provider tab: its settings, the picker entries and labels worked out from them, choosing
// a provider, the on-device model's state, and the API key field's text, which is loaded without
// blocking and saved on request. Main thread only; create with `create`.
class ProviderSettingsController : public std::enable_shared_from_this<ProviderSettingsController>,
                                   public sigc::trackable {
public:
    struct Dependencies {
        std::shared_ptr<SettingsStore> settings;
        // Without it the on-device model reads as not supported.
        std::shared_ptr<OnDeviceModel> onDevice;
    };

    static std::shared_ptr<ProviderSettingsController> create(Dependencies dependencies);

    // The catalogue, in the order the chips show it.
    static const std::vector<ProviderInfo>& providers();

    const std::string& providerID() const;
    const std::string& model() const;
    const std::string& customBaseURL() const;
    const std::string& customModel() const;
    bool smartRouting() const;
    RoutingStrategy routingStrategy() const;
    void setModel(std::string model);
    void setCustomBaseURL(std::string url);
    void setCustomModel(std::string model);
    void setSmartRouting(bool on);
    void setRoutingStrategy(RoutingStrategy strategy);

    // The catalogue row of the chosen provider; none for an id the catalogue doesn't know.
    std::optional<ProviderInfo> currentRow() const;
    // "auto" without a row, else the row's default model under its short label.
    std::string defaultModelLabel() const;
    // The models offered besides the default: the row's, or for the custom provider the model
    // name typed for it.
    std::vector<std::string> modelList() const;
    // "Default (...)" first, then one entry per listed model.
    std::vector<ModelChoice> modelChoices() const;
    // The short label of a model under the provider `rowID`; the id itself where there is none.
    static std::string modelLabel(std::string_view rowID, const std::string& model);

    // What the chosen routing strategy prefers, under the strategy picker.
    static std::string_view strategyFootnote(RoutingStrategy strategy);

    // Whether the key section shows (every provider but the on-device one).
    bool showsKey() const;
    std::string keyLabel() const;
    // The provider's page for keys, when it has one.
    std::optional<std::string> keySourceURL() const;
    // The warning under the custom endpoint's Base URL; none for a usable or blank address.
    std::optional<std::string> baseURLWarning() const;
    // The on-device section's status line, shown in place of the key section.
    SettingsLine onDeviceStatus() const;

    // A chip: the provider becomes the chosen one on its default model, and the key field shows
    // that provider's key. Pressing the chosen chip again does the same.
    void chooseProvider(const std::string& id);

    // The key field shows: its text is read from the secret store in the background. The newest
    // read wins, and text typed after the read started is kept.
    void loadKey();
    // The user edited the key field.
    void keyEdited(std::string text);
    const std::string& key() const { return key_; }
    // Stores the key, spaces and tabs trimmed, for the chosen provider (empty deletes it). The
    // field keeps its text. A key with a control character (a pasted line break) is refused,
    // nothing stored: the text to show comes back.
    std::optional<std::string> saveKey();

    // A setting changed, or the on-device model's state did.
    sigc::signal<void()>& signalChanged() { return changed_; }
    // A load finished and replaced the field's text.
    sigc::signal<void(const std::string&)>& signalKeyLoaded() { return keyLoaded_; }

private:
    explicit ProviderSettingsController(Dependencies dependencies);
    static Task<void> readKey(std::weak_ptr<ProviderSettingsController> page,
                              std::shared_ptr<Keychain> keychain, std::string account,
                              std::uint64_t ticket);

    std::shared_ptr<SettingsStore> settings_;
    std::shared_ptr<OnDeviceModel> onDevice_;
    std::string key_;
    std::uint64_t keyLoads_ = 0;
    bool typedSinceLoad_ = false;
    sigc::signal<void()> changed_;
    sigc::signal<void(const std::string&)> keyLoaded_;
};

}  // namespace qv
