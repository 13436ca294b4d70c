#include "Controllers/Settings/OnDeviceTexts.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(OnDeviceTextsTest, EachAvailabilityHasItsCardAndStatus) {
    struct Case {
        OnDeviceAvailability availability;
        const char* symbol;
        Theme::Accent accent;
        const char* title;
        const char* mentions;
        ThemeToken statusTint;
    };
    const Case cases[] = {
        {OnDeviceAvailability::Available, "checkmark.seal.fill", Theme::Accent::Green, "Available",
         "ready", Theme::success},
        {OnDeviceAvailability::NotEnabled, "xmark.seal.fill", Theme::Accent::Amber, "Unavailable",
         "loopback", Theme::warning},
        {OnDeviceAvailability::NotSupported, "xmark.seal.fill", Theme::Accent::Amber, "Unavailable",
         "QV_ONDEVICE_URL", Theme::warning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        OnDeviceCard card = OnDeviceTexts::card(c.availability);
        EXPECT_EQ(card.symbol, c.symbol);
        EXPECT_EQ(card.accent, c.accent);
        EXPECT_EQ(card.title, c.title);
        EXPECT_NE(card.explanation.find(c.mentions), std::string::npos) << card.explanation;
        // The texts speak of this system's stand-in, never of another platform's model.
        EXPECT_EQ(card.explanation.find("Apple"), std::string::npos);
        EXPECT_EQ(card.explanation.find("macOS"), std::string::npos);
        SettingsLine status = OnDeviceTexts::providerStatus(c.availability);
        EXPECT_EQ(status.tint, c.statusTint);
        EXPECT_TRUE(status.symbol.has_value());
    }
    // Unavailable for any reason reads the same on the AI provider tab.
    EXPECT_EQ(OnDeviceTexts::providerStatus(OnDeviceAvailability::NotEnabled),
              OnDeviceTexts::providerStatus(OnDeviceAvailability::NotSupported));
}

}  // namespace
}  // namespace qv
