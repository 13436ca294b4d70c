/*
 * Exercises the on-device settings controller over a real settings store in a temporary folder and
 * a model whose state the test dictates. One test walks a table of model states with the
 * preference off and on, comparing the card, the switch and what ends up stored. The other follows
 * the signals: a change in the model or the store reaches the controller's observers until the
 * controller is destroyed. A controller built with a null model has to work as well.
 */
#include "Controllers/Settings/OnDeviceSettingsController.h"

#include <gtest/gtest.h>

#include <memory>

#include "Controllers/Settings/StatedOnDeviceModel.h"
#include "Platform/Core/Keychain.h"
#include "Platform/Core/SecretStore.h"
#include "Services/Settings/SettingsStore.h"
#include "Support/TempDir.h"

namespace qv {
namespace {

class OnDeviceSettingsControllerTest : public ::testing::Test {
protected:
    // Declared ahead of the store, whose paths are built from it: members are initialised in this
    // order and destroyed in reverse, so the folder outlives the store.
    test::TempDir dir;
    std::shared_ptr<SettingsStore> settings = std::make_shared<SettingsStore>(
        dir / "settings.json", std::make_shared<Keychain>(std::make_shared<MemorySecretStore>()),
        dir / "production" / "settings.json");
};

TEST_F(OnDeviceSettingsControllerTest, TheCardAndTheSwitchInEachState) {
    struct Case {
        const char* label;
        bool hasModel;
        OnDeviceStatus status;
        bool usable;
    };
    const Case cases[] = {
        {"available",
         true,
         {.availability = OnDeviceAvailability::Available,
          .address = "127.0.0.1:11434",
          .model = "llama3.2:3b"},
         true},
        {"looking",
         true,
         {.availability = OnDeviceAvailability::NotEnabled,
          .looking = true,
          .candidates = {"127.0.0.1:11434"}},
         false},
        {"none answered",
         true,
         {.availability = OnDeviceAvailability::NotEnabled,
          .noneAnswered = true,
          .tried = {"127.0.0.1:11434", "127.0.0.1:8080"}},
         false},
        {"not enabled", true, {.availability = OnDeviceAvailability::NotEnabled}, false},
        {"not supported", true, {.availability = OnDeviceAvailability::NotSupported}, false},
        {"no model", false, {}, false},
    };
    for (const Case& c : cases) {
        for (bool preferred : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + (preferred ? ", preferred" : ""));
            // The rounds share one store, so the preference is written afresh before each
            // controller is built.
            settings->setPreferOnDevice(preferred);
            auto model =
                c.hasModel ? std::make_shared<test::StatedOnDeviceModel>(c.status) : nullptr;
            OnDeviceSettingsController controller({.settings = settings, .onDevice = model});
            // In the "no model" case the controller gets a null pointer, and its card must equal
            // that of a default status.
            EXPECT_EQ(controller.card(), on_device_texts::card(c.status));
            EXPECT_EQ(controller.preferOnDevice(), preferred);
            EXPECT_EQ(controller.canChangePreference(), c.usable);
            // Unavailable, the stored preference stays whatever the switch is told.
            controller.setPreferOnDevice(!preferred);
            // For example, "available" with the preference off ends with it on, while "looking"
            // with it on is told off and stays on.
            EXPECT_EQ(settings->preferOnDevice(), c.usable ? !preferred : preferred);
        }
    }
}

TEST_F(OnDeviceSettingsControllerTest, OpeningLooksAgainAndChangesAreTold) {
    auto model = std::make_shared<test::StatedOnDeviceModel>(
        OnDeviceStatus{.availability = OnDeviceAvailability::NotEnabled, .noneAnswered = true});
    auto controller = std::make_unique<OnDeviceSettingsController>(
        OnDeviceSettingsController::Dependencies{.settings = settings, .onDevice = model});
    int changes = 0;
    controller->signalChanged().connect([&] { ++changes; });
    EXPECT_EQ(model->looks, 0);
    // Building the controller starts no search; each opening of the tab asks the model for one.
    controller->opened();
    EXPECT_EQ(model->looks, 1);

    model->set({.availability = OnDeviceAvailability::Available, .address = "127.0.0.1:8080"});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(controller->card().title, "Available");
    EXPECT_TRUE(controller->canChangePreference());
    // A setting that has nothing to do with the on-device model is announced too.
    settings->setAutoCommit(true);
    EXPECT_EQ(changes, 2);

    // A controller that is gone hears nothing more.
    controller.reset();
    // The model and the store both outlive the controller, so a connection left behind would raise
    // the count above 2.
    model->set({.availability = OnDeviceAvailability::NotSupported});
    settings->setPreferOnDevice(true);
    EXPECT_EQ(changes, 2);

    OnDeviceSettingsController withoutModel({.settings = settings, .onDevice = nullptr});
    withoutModel.opened();
    EXPECT_EQ(withoutModel.card(), on_device_texts::card({}));
}

}  // namespace
}  // namespace qv
