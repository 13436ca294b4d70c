/*
 * Derives the project control's texts, symbol and widths from the active site, and filters the
 * sites its popover lists. from() takes a snapshot of the settings; the text and symbol methods
 * then read only that snapshot, so a later settings change needs a new model. With no active site,
 * each of them has its own fallback.
 */
#include "Controllers/Shell/ProjectControlModel.h"

#include "Controllers/Shell/CommandPaletteModel.h"
#include "Controllers/Sites/SiteCardRules.h"
#include "Controllers/Sites/SiteSymbols.h"
#include "Platform/Core/Text.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Settings/SettingsStoreOperations.h"

namespace qv {

ProjectControlModel ProjectControlModel::from(const SettingsStore& settings) {
    ProjectControlModel model;
    model.active = settings_store_operations::activeWorkspace(settings);
    // The check on `active` comes first so that the id is not read from an empty optional; without
    // a site, `ready` is false.
    model.ready = model.active && settings.readyWorkspaceIDs().contains(model.active->id);
    return model;
}

std::string ProjectControlModel::label() const {
    return active ? site_card_rules::shownName(active->name) : "No project";
}

std::string ProjectControlModel::tooltip() const {
    return active ? "Switch project" : "Connect a website";
}

std::string ProjectControlModel::accessibleLabel() const {
    if (!active) return "Project: none connected";
    return "Project: " + site_card_rules::shownName(active->name) + ", " +
           (ready ? "ready" : "needs setup");
}

std::string ProjectControlModel::symbol() const {
    return active ? std::string(stackSymbol(active->techStack)) : "folder.badge.plus";
}

// The density sets a budget for the whole control, from which the fixed parts are taken to leave
// the name's share.
double ProjectControlModel::nameMaxWidth(double barWidth) const {
    double budget = 120;
    switch (TopBarMetrics{barWidth}.density()) {
        case TopBarMetrics::Density::Spacious:
            budget = 236;
            break;
        case TopBarMetrics::Density::Standard:
            budget = 196;
            break;
        case TopBarMetrics::Density::Reduced:
            budget = 168;
            break;
        case TopBarMetrics::Density::Tight:
            budget = 132;
            break;
        case TopBarMetrics::Density::Minimal:
            budget = 120;
            break;
    }
    // Mark, chevron, gaps and padding; the readiness dot and its gap with a site.
    return budget - (active ? 75 : 62);
}

double ProjectControlModel::minimumWidth(double barWidth) {
    if (barWidth >= TopBarMetrics::standardWidth) return 138;
    if (barWidth >= TopBarMetrics::reducedWidth) return 120;
    return 92;
}

std::vector<SiteWorkspace> ProjectControlModel::matches(const std::vector<SiteWorkspace>& sites,
                                                        const std::string& search) {
    // Trimming comes before the empty test, so a search of blanks alone lists every site.
    const std::string needle = text::toLower(text::trim(search));
    if (needle.empty()) return sites;
    std::vector<SiteWorkspace> out;
    for (const auto& site : sites) {
        // The full stored name is searched, not the cut form label() shows. Joining owner and repo
        // with a slash lets "acme/sh" find the repo "shop" of "acme".
        if (text::toLower(site.name).find(needle) != std::string::npos ||
            text::toLower(site.gitOwner + "/" + site.gitRepo).find(needle) != std::string::npos) {
            out.push_back(site);
        }
    }
    return out;
}

}  // namespace qv
