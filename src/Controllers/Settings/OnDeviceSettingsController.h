#pragma once

#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include <memory>

#include "Controllers/Settings/OnDeviceTexts.h"

namespace qv {

class OnDeviceModel;
class SettingsStore;

// The On-Device tab: the availability card worked out from the model's state, and the switch
// that prefers the model, usable only while the model is available. Without a model the tab
// reads as not supported. Main thread only.
class OnDeviceSettingsController : public sigc::trackable {
public:
    struct Dependencies {
        std::shared_ptr<SettingsStore> settings;
        // Without it the tab reads as not supported.
        std::shared_ptr<OnDeviceModel> onDevice;
    };

    explicit OnDeviceSettingsController(Dependencies dependencies);
    OnDeviceSettingsController(const OnDeviceSettingsController&) = delete;
    OnDeviceSettingsController& operator=(const OnDeviceSettingsController&) = delete;

    OnDeviceCard card() const;
    bool preferOnDevice() const;
    // Unavailable, the switch keeps the stored value and cannot change it.
    bool canChangePreference() const;
    // Ignored while the switch cannot change the preference.
    void setPreferOnDevice(bool on);

    // The tab is shown: the model is looked for again, since the user may have started a
    // runtime since launch.
    void opened();

    // Anything shown changed: a setting or the model's state.
    sigc::signal<void()>& signalChanged() { return changed_; }

private:
    std::shared_ptr<SettingsStore> settings_;
    std::shared_ptr<OnDeviceModel> model_;
    sigc::signal<void()> changed_;
};

}  // namespace qv
