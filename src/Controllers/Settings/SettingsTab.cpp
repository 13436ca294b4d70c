/*
 * Maps each settings tab to its fixed identity, title and symbol name, and an identity back to its
 * tab.
 */
#include "Controllers/Settings/SettingsTab.h"

namespace qv {

std::string_view rawValue(SettingsTab tab) {
    switch (tab) {
        case SettingsTab::GitHub:
            return "github";
        case SettingsTab::Provider:
            return "provider";
        case SettingsTab::Behavior:
            return "behavior";
        case SettingsTab::OnDevice:
            return "onDevice";
        case SettingsTab::About:
            return "about";
    }
    // Reached only by a value that is none of the enumerators, such as a cast integer; it then
    // reads as the GitHub tab.
    return "github";
}

std::optional<SettingsTab> settingsTabFromRawValue(std::string_view text) {
    // Searching through `rawValue` keeps both directions in step, but a tab left out of
    // `kAllSettingsTabs` would not be found. The comparison is exact: "onDevice" gives a tab,
    // "ondevice" gives none.
    for (SettingsTab tab : kAllSettingsTabs) {
        if (rawValue(tab) == text) return tab;
    }
    return std::nullopt;
}

std::string_view title(SettingsTab tab) {
    switch (tab) {
        case SettingsTab::GitHub:
            return "GitHub";
        case SettingsTab::Provider:
            return "AI Provider";
        case SettingsTab::Behavior:
            return "Behavior";
        case SettingsTab::OnDevice:
            return "On-Device";
        case SettingsTab::About:
            return "About";
    }
    return "GitHub";
}

std::string_view symbol(SettingsTab tab) {
    switch (tab) {
        case SettingsTab::GitHub:
            return "person.badge.key.fill";
        case SettingsTab::Provider:
            return "sparkles";
        case SettingsTab::Behavior:
            return "slider.horizontal.3";
        case SettingsTab::OnDevice:
            return "cpu";
        case SettingsTab::About:
            return "info.circle";
    }
    return "person.badge.key.fill";
}

}  // namespace qv
