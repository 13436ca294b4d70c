/*
 * Holds the one table that ties each settings tab to its names, its symbol and the function that
 * builds its page. Lookup by tab indexes the table directly, which works because the row order is
 * checked against the enum at compile time; lookup by raw value searches it.
 */
#include "Views/Settings/SettingsTab.h"

#include <glib.h>

#include "Controllers/Settings/AboutSettingsController.h"
#include "Controllers/Settings/BehaviorSettingsController.h"
#include "Controllers/Settings/GitHubAccountsController.h"
#include "Controllers/Settings/OnDeviceSettingsController.h"
#include "Controllers/Settings/ProviderSettingsController.h"
#include "Controllers/Settings/SettingsController.h"
#include "Views/Settings/AboutSettingsPage.h"
#include "Views/Settings/BehaviorSettingsPage.h"
#include "Views/Settings/GitHubSettingsPage.h"
#include "Views/Settings/OnDeviceSettingsPage.h"
#include "Views/Settings/ProviderSettingsPage.h"
#include "Views/Shared/Layout.h"

namespace qv {
namespace {

// Each lambda captures nothing, so it converts to the plain function pointer in SettingsTabRow and
// the table can be constexpr. It takes its controller from the settings object at the time of the
// call.
constexpr SettingsTabRow kRows[] = {
    {SettingsTab::GitHub, "github", "GitHub", "person.badge.key.fill",
     [](const SettingsController& settings) -> SettingsPage* {
         return layout::make<GitHubSettingsPage>(settings.gitHubAccounts());
     }},
    {SettingsTab::Provider, "provider", "AI Provider", "sparkles",
     [](const SettingsController& settings) -> SettingsPage* {
         return layout::make<ProviderSettingsPage>(settings.provider());
     }},
    {SettingsTab::Behavior, "behavior", "Behavior", "slider.horizontal.3",
     [](const SettingsController& settings) -> SettingsPage* {
         return layout::make<BehaviorSettingsPage>(settings.behavior());
     }},
    {SettingsTab::OnDevice, "onDevice", "On-Device", "cpu",
     [](const SettingsController& settings) -> SettingsPage* {
         return layout::make<OnDeviceSettingsPage>(settings.onDevice());
     }},
    {SettingsTab::About, "about", "About", "info.circle",
     [](const SettingsController& settings) -> SettingsPage* {
         return layout::make<AboutSettingsPage>(settings.about());
     }},
};

// Compares each row's case with its position. If the rows for Provider (case 1) and Behavior (case
// 2) were swapped, position 1 would hold case 2 and the build would stop. It walks the rows, not
// the cases, so a new case added at the end without a row passes here and is caught in
// settingsTab().
constexpr bool rowsFollowTheCases() {
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        if (static_cast<std::size_t>(kRows[i].tab) != i) return false;
    }
    return true;
}
// So a tab's row is found by its case, and a case put between two others needs its row there.
static_assert(rowsFollowTheCases(), "one row per case, in the order of the cases");

}  // namespace

// The span views a table with static storage, so it and references to its rows stay valid for the
// whole run.
std::span<const SettingsTabRow> settingsTabs() { return kRows; }

const SettingsTabRow& settingsTab(SettingsTab tab) {
    const auto index = static_cast<std::size_t>(tab);
    // With five rows the valid indexes are 0 to 4. g_error() logs and aborts, so the access below
    // is not reached with a larger one.
    if (index >= std::size(kRows)) g_error("settings tab %zu has no row", index);
    return kRows[index];
}

std::optional<SettingsTab> settingsTabFromRawValue(std::string_view text) {
    for (const SettingsTabRow& row : kRows) {
        // The match is exact and case-sensitive, against the raw value and not the title: "github"
        // finds a tab, "GitHub" finds none.
        if (row.rawValue == text) return row.tab;
    }
    return std::nullopt;
}

}  // namespace qv
