/*
 * Joins the settings store and the optional on-device model into one source for the tab, and
 * forwards a change in either as a single signal. Status and preference are not cached here; they
 * are asked for on each call.
 */
#include "Controllers/Settings/OnDeviceSettingsController.h"

#include <sigc++/adaptors/track_obj.h>

#include "Platform/Core/OnDeviceModel.h"
#include "Services/Settings/SettingsStore.h"

namespace qv {

OnDeviceSettingsController::OnDeviceSettingsController(Dependencies dependencies)
    : settings_(std::move(dependencies.settings)), model_(std::move(dependencies.onDevice)) {
    settings_->signalChanged().connect(
        sigc::track_obj([this](SettingsStore::Property) { changed_.emit(); }, *this));
    if (model_)
        model_->signalChanged().connect(sigc::track_obj([this] { changed_.emit(); }, *this));
}

OnDeviceCard OnDeviceSettingsController::card() const {
    // An absent model is replaced by a default status, so the same text code serves both cases.
    return on_device_texts::card(model_ ? model_->status() : OnDeviceStatus{});
}

bool OnDeviceSettingsController::preferOnDevice() const { return settings_->preferOnDevice(); }

bool OnDeviceSettingsController::canChangePreference() const {
    const OnDeviceStatus status = model_ ? model_->status() : OnDeviceStatus{};
    return status.availability == OnDeviceAvailability::Available;
}

void OnDeviceSettingsController::setPreferOnDevice(bool on) {
    // Checked again at the moment of the change, because the model may have gone since the switch
    // was last drawn.
    if (canChangePreference()) settings_->setPreferOnDevice(on);
}

void OnDeviceSettingsController::opened() {
    if (model_) model_->lookInBackground();
}

}  // namespace qv
