/*
 * Builds the command palette's entries and keeps the filtered view of them. `actionsFor` turns
 * sites and destinations into actions, and the constructor takes such a list and shows all of it.
 * Each `setQuery` runs `refilter`, which rebuilds `visible_` as indices into `actions_` and puts
 * the cursor back at the top. The cursor is a position in `visible_`, not in `actions_`, so
 * `current` goes through both lists to reach an action.
 */
#include "Controllers/Shell/CommandPaletteModel.h"

#include <algorithm>

#include "Controllers/Sites/SiteCardRules.h"
#include "Controllers/Sites/SiteSymbols.h"
#include "Platform/Core/Text.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Settings/SettingsStoreOperations.h"

namespace qv {
namespace {

std::string trimSpacesAndTabs(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    // For text that is empty or all blanks there is no first character to cut from, and `substr`
    // would throw on npos.
    if (first == std::string_view::npos) return "";
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

std::vector<CommandPaletteModel::Action> CommandPaletteModel::actionsFor(
    const std::vector<SiteWorkspace>& sites, const std::optional<Uuid>& activeSite) {
    std::vector<Action> actions;
    // The active site is the one named, else the first one.
    std::optional<Uuid> active;
    // An id that matches no site leaves `active` unset, so a stale id falls back to the first site
    // just as a missing one does. With sites A and B and the id of a removed site C, A is marked.
    for (const auto& site : sites) {
        if (activeSite && site.id == *activeSite) active = site.id;
    }
    if (!active && !sites.empty()) active = sites.front().id;
    for (const auto& site : sites) {
        std::string subtitle = site.gitOwner + "/" + site.gitRepo;
        if (active && site.id == *active) subtitle += " \u00b7 active";
        actions.push_back({.id = "site-" + site.id.str(),
                           .title = "Switch to " + site_card_rules::shownName(site.name),
                           .subtitle = std::move(subtitle),
                           .symbol = std::string(stackSymbol(site.techStack)),
                           .command = {commands::kSwitchSite, site.id.str()},
                           .searchedTitle = "Switch to " + site.name});
    }
    for (Destination d : kAllDestinations) {
        actions.push_back({.id = "go-" + std::string(title(d)),
                           .title = "Go to " + std::string(title(d)),
                           .subtitle = "Switch destination",
                           .symbol = std::string(icon(d)),
                           .command = commands::show(d)});
    }
    using commands::plain;
    // These entries leave `searchedTitle` empty, which makes `refilter` search the title shown.
    actions.push_back({"new-chat", "New Chat", "Start a fresh conversation", "plus.message",
                       plain(commands::kNewChatInAgent)});
    actions.push_back({"debug", "Debug Current Site", "Build a brief & export to any agent",
                       "ladybug.fill", plain(commands::kDebugCurrentSite)});
    actions.push_back({"preview", "Open Live Preview", "Render the site", "eye.fill",
                       commands::show(Destination::Preview)});
    actions.push_back({"add", "Add Website", "Connect a GitHub repository", "plus.circle.fill",
                       plain(commands::kAddSite)});
    actions.push_back({"settings", "Open Settings", "Providers, accounts, behavior",
                       "gearshape.fill", plain(commands::kPreferences)});
    actions.push_back({"vscode", "Open Active Site in VS Code", "Edit the local clone",
                       "chevron.left.forwardslash.chevron.right", plain(commands::kOpenInVSCode)});
    return actions;
}

std::vector<CommandPaletteModel::Action> CommandPaletteModel::actionsFor(
    const SettingsStore& settings) {
    return actionsFor(settings.workspaces(), settings.activeWorkspaceID());
}

CommandPaletteModel::CommandPaletteModel(std::vector<Action> actions)
    : actions_(std::move(actions)) {
    // Fills `visible_` for the empty query, so every action is listed before anything is typed.
    refilter();
}

void CommandPaletteModel::setQuery(std::string query) {
    query_ = std::move(query);
    refilter();
}

bool CommandPaletteModel::matches(size_t index) const {
    // `visible_` is searched from the start on each call; an index beyond the actions simply isn't
    // found.
    return std::find(visible_.begin(), visible_.end(), index) != visible_.end();
}

void CommandPaletteModel::refilter() {
    // The lower-cased texts are built once and reused for each query. Comparing sizes is enough
    // only because `actions_` is not changed after construction; a new list of the same length
    // would keep the old texts.
    if (haystacks_.size() != actions_.size()) {
        haystacks_.clear();
        for (const auto& action : actions_) {
            const std::string& title =
                action.searchedTitle.empty() ? action.title : action.searchedTitle;
            haystacks_.push_back(text::toLower(title) + '\n' + text::toLower(action.subtitle));
        }
    }
    // Only the search text is trimmed; `query_` keeps what was typed. Blanks inside the query stay
    // and must match as they are, and a query of blanks alone shows every row.
    const std::string needle = text::toLower(trimSpacesAndTabs(query_));
    visible_.clear();
    for (size_t i = 0; i < actions_.size(); ++i) {
        // Titles and subtitles hold no line break, so one search over both cannot match across.
        if (needle.empty() || haystacks_[i].find(needle) != std::string::npos) {
            visible_.push_back(i);
        }
    }
    // The old position could lie past the end of a shorter list or point at a different action.
    cursor_ = 0;
}

void CommandPaletteModel::move(int step) {
    const size_t n = visible_.size();
    // Also keeps the remainder below from dividing by zero.
    if (n == 0) return;
    const auto count = static_cast<long long>(n);
    // The sum is signed because stepping back from 0 would wrap around in size_t. The remainder
    // can be negative, so `count` is added before the second one: with 3 rows, cursor 0 and step
    // -1, -1 % 3 is -1, plus 3 is 2, the last row.
    cursor_ =
        static_cast<size_t>(((static_cast<long long>(cursor_) + step) % count + count) % count);
}

const CommandPaletteModel::Action* CommandPaletteModel::current() const {
    // With no visible rows the cursor is 0 and so is the size, which makes this the empty case
    // too.
    if (cursor_ >= visible_.size()) return nullptr;
    return &actions_[visible_[cursor_]];
}

double CommandPaletteModel::listHeight() const {
    // Seven rows need 7 × 46 + 16 = 338 and fit; eight would need 384 and are held at 360. No rows
    // still leave the padding of 16.
    return std::min(kMaxListHeight,
                    static_cast<double>(visible_.size()) * kRowHeight + kListPadding);
}

}  // namespace qv
