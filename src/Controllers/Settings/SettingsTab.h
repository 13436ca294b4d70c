#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace qv {

// The pages of the settings window, in the order of its tab strip.
enum class SettingsTab { GitHub, Provider, Behavior, OnDevice, About };

inline constexpr std::array<SettingsTab, 5> kAllSettingsTabs{
    SettingsTab::GitHub, SettingsTab::Provider, SettingsTab::Behavior, SettingsTab::OnDevice,
    SettingsTab::About};

// The tab's identity ("github", "provider", "behavior", "onDevice", "about").
std::string_view rawValue(SettingsTab tab);
// The case with exactly that raw value; none for any other text.
std::optional<SettingsTab> settingsTabFromRawValue(std::string_view text);
// The strip's label and the window's title while the tab is shown.
std::string_view title(SettingsTab tab);
// The symbol name above the title.
std::string_view symbol(SettingsTab tab);

}  // namespace qv
