/*
 * Fixes the order of the settings tabs, their identity strings, titles and symbols in one table,
 * and checks that each identity string leads back to its tab.
 */
#include "Controllers/Settings/SettingsTab.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(SettingsTabTest, StripOrderIdentitiesAndTitles) {
    struct Row {
        SettingsTab tab;
        const char* raw;
        const char* title;
        const char* symbol;
    };
    const Row rows[] = {
        {SettingsTab::GitHub, "github", "GitHub", "person.badge.key.fill"},
        {SettingsTab::Provider, "provider", "AI Provider", "sparkles"},
        {SettingsTab::Behavior, "behavior", "Behavior", "slider.horizontal.3"},
        {SettingsTab::OnDevice, "onDevice", "On-Device", "cpu"},
        {SettingsTab::About, "about", "About", "info.circle"},
    };
    // The loop indexes both lists by the same position, so a difference in length has to stop the
    // test before it reads past the table.
    ASSERT_EQ(std::size(rows), kAllSettingsTabs.size());
    for (std::size_t i = 0; i < kAllSettingsTabs.size(); ++i) {
        SCOPED_TRACE(rows[i].raw);
        EXPECT_EQ(kAllSettingsTabs[i], rows[i].tab);
        EXPECT_EQ(rawValue(rows[i].tab), rows[i].raw);
        EXPECT_EQ(title(rows[i].tab), rows[i].title);
        EXPECT_EQ(symbol(rows[i].tab), rows[i].symbol);
        EXPECT_EQ(settingsTabFromRawValue(rows[i].raw), rows[i].tab);
    }
    // Only the exact spelling is accepted: a different case, an empty text or a trailing space
    // gives nullopt.
    for (const char* other : {"GitHub", "ondevice", "", "about "}) {
        EXPECT_EQ(settingsTabFromRawValue(other), std::nullopt) << other;
    }
}

}  // namespace
}  // namespace qv
