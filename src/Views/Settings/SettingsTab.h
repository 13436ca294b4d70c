#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace qv {

class SettingsController;
class SettingsPage;

// The pages of the settings window. A case is a tab through its row in `settingsTabs()`, which
// names everything else about it.
enum class SettingsTab { GitHub, Provider, Behavior, OnDevice, About };

struct SettingsTabRow {
    SettingsTab tab;
    // The tab's identity ("github").
    std::string_view rawValue;
    // The strip's label and the window's title while the tab is shown.
    std::string_view title;
    // The symbol name above the title.
    std::string_view symbol;
    // A new managed page around a fresh controller from `settings`.
    SettingsPage* (*makePage)(const SettingsController& settings);
};

// One row per tab, in the order of the tab strip.
std::span<const SettingsTabRow> settingsTabs();
const SettingsTabRow& settingsTab(SettingsTab tab);
// The case with exactly that raw value; none for any other text.
std::optional<SettingsTab> settingsTabFromRawValue(std::string_view text);

inline std::string_view rawValue(SettingsTab tab) { return settingsTab(tab).rawValue; }
inline std::string_view title(SettingsTab tab) { return settingsTab(tab).title; }
inline std::string_view symbol(SettingsTab tab) { return settingsTab(tab).symbol; }

}  // namespace qv
