#include "Views/Settings/OnDeviceSettingsPage.h"

#include <gtest/gtest.h>

#include "Controllers/Settings/OnDeviceTexts.h"
#include "Views/Settings/SettingsTestRig.h"

namespace qv {
namespace {

// An on-device model in whatever state a test names.
class StatedModel final : public OnDeviceModel {
public:
    explicit StatedModel(OnDeviceAvailability state) : state_(state) {}
    OnDeviceAvailability availability() const override { return state_; }
    Task<Result<std::string>> respond(std::string, std::string, Cancellable) override {
        co_return fail(ErrorCode::Unavailable);
    }

private:
    OnDeviceAvailability state_;
};

TEST(OnDeviceSettingsPageTest, TheCardAndTheSwitchFollowTheModelsState) {
    const std::pair<OnDeviceAvailability, bool> cases[] = {
        {OnDeviceAvailability::Available, true},
        {OnDeviceAvailability::NotEnabled, false},
        {OnDeviceAvailability::NotSupported, false},
    };
    for (const auto& [availability, usable] : cases) {
        for (bool preferred : {false, true}) {
            SCOPED_TRACE(OnDeviceTexts::card(availability).explanation);
            test::SettingsTestRig rig;
            rig.onDevice = std::make_shared<StatedModel>(availability);
            rig.settings->setPreferOnDevice(preferred);
            rig.saves = 0;
            OnDeviceSettingsPage page(rig.context());
            const OnDeviceCard card = OnDeviceTexts::card(availability);
            EXPECT_EQ(page.stateTitle().get_text().raw(), card.title);
            EXPECT_EQ(page.explanation().get_text().raw(), card.explanation);
            // Unavailable, the switch shows the stored value and cannot change it.
            EXPECT_EQ(page.preferRow().active(), preferred);
            EXPECT_EQ(page.preferRow().toggle().get_sensitive(), usable);
            EXPECT_EQ(rig.saves, 0);
            if (usable) {
                page.preferRow().toggle().set_active(!preferred);
                EXPECT_EQ(rig.settings->preferOnDevice(), !preferred);
            }
        }
    }
}

}  // namespace
}  // namespace qv
