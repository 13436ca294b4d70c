#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Controllers/Shell/Commands.h"
#include "Models/SiteWorkspace.h"
#include "Platform/Core/Uuid.h"

namespace qv {

class SettingsStore;

// What the command palette lists and how it filters and moves, without any widget. The entries
// are taken from the settings when the palette opens; each runs a command of the table.
class CommandPaletteModel {
public:
    struct Action {
        std::string id;
        std::string title;
        std::string subtitle;
        std::string symbol;
        commands::Invocation command;
        // The title the search reads, when it is not the one shown: a site's row shows the
        // start of a long stored name, and is found by any part of it.
        std::string searchedTitle;
        bool operator==(const Action&) const = default;
    };

    static constexpr double kRowHeight = 46;
    static constexpr double kListPadding = 16;
    static constexpr double kMaxListHeight = 360;

    CommandPaletteModel() = default;
    explicit CommandPaletteModel(std::vector<Action> actions);

    // Site rows in stored order (the active one marked), then the fixed commands.
    static std::vector<Action> actionsFor(const std::vector<SiteWorkspace>& sites,
                                          const std::optional<Uuid>& activeSite);
    static std::vector<Action> actionsFor(const SettingsStore& settings);

    const std::vector<Action>& actions() const { return actions_; }

    // Trimmed of spaces and tabs, lower-cased, matched as a substring of the lower-cased title (the
    // searched one where an entry has it) or subtitle, in list order. Moves the cursor back to the
    // first row.
    void setQuery(std::string query);
    const std::string& query() const { return query_; }
    // Indices into actions() of the rows shown, in order.
    const std::vector<size_t>& visible() const { return visible_; }
    // Whether the action at `index` (into actions()) matches the current query.
    bool matches(size_t index) const;

    // Position in the visible rows; 0 when there are none.
    size_t cursor() const { return cursor_; }
    // +1 or -1 with wrap-around; nothing when no row is shown.
    void move(int step);
    // The highlighted action, when a row is shown.
    const Action* current() const;

    // min(360, n × 46 + 16) for n visible rows.
    double listHeight() const;

private:
    std::vector<Action> actions_;
    std::vector<std::string> haystacks_;
    std::string query_;
    std::vector<size_t> visible_;
    size_t cursor_ = 0;
    void refilter();
};

}  // namespace qv
