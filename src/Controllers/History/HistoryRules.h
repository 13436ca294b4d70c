#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Models/CommitEntry.h"
#include "Models/SiteWorkspace.h"
#include "Platform/Core/Uuid.h"

namespace qv {

// What the history screen's body shows, in the order the conditions are tried.
enum class HistoryContent {
    NoSites,    // "No history yet"
    Skeleton,   // loading, nothing listed yet
    Error,      // "History couldn't load"
    List,       // the day list
    NoCommits,  // "No commits found"
    NoMatches,  // "No matching commits"
};

namespace history_rules {

inline constexpr std::string_view kNoToken = "Add a GitHub token in Settings → GitHub.";
inline constexpr std::string_view kUnchanged = "Your repository and local work are unchanged.";
inline constexpr int kCommitLimit = 100;

// The site the screen shows: the chosen one (none when it has gone), else the active site.
std::optional<SiteWorkspace> scopeSite(const std::vector<SiteWorkspace>& sites,
                                       const std::optional<SiteWorkspace>& active,
                                       const std::optional<Uuid>& chosen);
// The chosen site's name as shown (a long one cut); "Active Site" when none is chosen or it has
// gone.
std::string scopeLabel(const std::vector<SiteWorkspace>& sites, const std::optional<Uuid>& chosen);

// The first non-empty line of the message; the whole message when it has none.
std::string commitTitle(std::string_view message);
// The first 7 characters of the hash, or all of a shorter one.
std::string shortSha(std::string_view sha);

// What search and grouping read of a fetched list, worked out once per load.
struct CommitIndex {
    std::vector<std::string> message;  // lower-cased
    std::vector<std::string> author;   // lower-cased
    std::vector<std::string> sha;      // lower-cased
    std::vector<std::int64_t> day;     // local calendar day of each date

    static CommitIndex of(const std::vector<CommitEntry>& commits);
};

// Positions of the commits matching the typed search, in fetched order; everything for a query
// that is empty once trimmed.
std::vector<std::size_t> filterCommits(const CommitIndex& index, std::string_view search);

struct DayGroup {
    std::string label;
    // Positions in the fetched list, newest first; equal dates keep the fetched order.
    std::vector<std::size_t> commits;
};

// "Today", "Yesterday", then one group per earlier day, newest group first.
std::vector<DayGroup> groupByDay(const std::vector<CommitEntry>& commits, const CommitIndex& index,
                                 const std::vector<std::size_t>& filtered, std::int64_t today);

HistoryContent content(bool hasSites, bool isLoading, bool hasCommits, bool hasError,
                       bool hasMatches, std::string_view search);

// The error panel's message: the failure, a line break, the reassurance.
std::string errorPanelMessage(std::string_view error);

}  // namespace history_rules

}  // namespace qv
