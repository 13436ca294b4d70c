/*
 * Pure functions behind the history screen: they pick the site, search and group a fetched commit
 * list, and choose what the body shows. CommitIndex::of reads the list once, filterCommits turns a
 * search into positions in that list, and groupByDay spreads those positions over days. The index
 * and the positions hold only for the exact list they were built from, so replacing the list means
 * rebuilding both.
 */
#include "Controllers/History/HistoryRules.h"

#include <algorithm>
#include <map>

#include "Controllers/History/CommitDates.h"
#include "Controllers/Sites/SiteCardRules.h"
#include "Platform/Core/Text.h"

namespace qv::history_rules {

std::optional<SiteWorkspace> scopeSite(const std::vector<SiteWorkspace>& sites,
                                       const std::optional<SiteWorkspace>& active,
                                       const std::optional<Uuid>& chosen) {
    if (!chosen) return active;
    for (const SiteWorkspace& site : sites) {
        if (site.id == *chosen) return site;
    }
    return std::nullopt;
}

std::string scopeLabel(const std::vector<SiteWorkspace>& sites, const std::optional<Uuid>& chosen) {
    if (chosen) {
        for (const SiteWorkspace& site : sites) {
            if (site.id == *chosen) return site_card_rules::shownName(site.name);
        }
    }
    return "Active Site";
}

std::string commitTitle(std::string_view message) {
    // The temporary vector lives until the loop ends, so its line can be moved out instead of
    // copied. "\n\nFix typo\nDetails" gives "Fix typo"; a line of only spaces still counts as
    // non-empty.
    for (std::string& line : text::splitLines(message)) {
        if (!line.empty()) return std::move(line);
    }
    return std::string(message);
}

std::string shortSha(std::string_view sha) { return std::string(sha.substr(0, 7)); }

// The four vectors stay parallel: entry i of each describes commits[i]. Lower-casing here spares
// every later search from doing it again.
CommitIndex CommitIndex::of(const std::vector<CommitEntry>& commits) {
    CommitIndex index;
    index.message.reserve(commits.size());
    index.author.reserve(commits.size());
    index.sha.reserve(commits.size());
    index.day.reserve(commits.size());
    for (const CommitEntry& commit : commits) {
        index.message.push_back(text::toLower(commit.message));
        index.author.push_back(text::toLower(commit.author));
        index.sha.push_back(text::toLower(commit.sha));
        index.day.push_back(commit_dates::localDay(commit.date));
    }
    return index;
}

std::vector<std::size_t> filterCommits(const CommitIndex& index, std::string_view search) {
    const std::string query = text::toLower(text::trim(search));
    std::vector<std::size_t> out;
    out.reserve(index.message.size());
    for (std::size_t i = 0; i < index.message.size(); ++i) {
        // The query must lie whole within one field: "ann fix" does not find a commit by "Ann"
        // with the message "Fix".
        if (query.empty() || index.message[i].find(query) != std::string::npos ||
            index.author[i].find(query) != std::string::npos ||
            index.sha[i].find(query) != std::string::npos) {
            out.push_back(i);
        }
    }
    return out;
}

std::vector<DayGroup> groupByDay(const std::vector<CommitEntry>& commits, const CommitIndex& index,
                                 const std::vector<std::size_t>& filtered, std::int64_t today) {
    // Commits of one day share a label, so grouping by day is grouping by label.
    std::map<std::int64_t, std::vector<std::size_t>> byDay;
    // A day gets an entry only when a commit falls on it, so no group is empty and the front()
    // calls below have an element to read.
    for (std::size_t i : filtered) byDay[index.day[i]].push_back(i);
    std::vector<DayGroup> groups;
    groups.reserve(byDay.size());
    for (auto& [day, members] : byDay) {
        std::stable_sort(members.begin(), members.end(), [&](std::size_t a, std::size_t b) {
            return commits[a].date > commits[b].date;
        });
        groups.push_back(
            DayGroup{commit_dates::dayLabel(commits[members.front()].date, day, today), members});
    }
    // The map yields the oldest day first. Each group's front is already its newest commit, so
    // comparing fronts puts the newest day on top.
    std::stable_sort(groups.begin(), groups.end(), [&](const DayGroup& a, const DayGroup& b) {
        return commits[a.commits.front()].date > commits[b.commits.front()].date;
    });
    return groups;
}

HistoryContent content(bool hasSites, bool isLoading, bool hasCommits, bool hasError,
                       bool hasMatches, std::string_view search) {
    if (!hasSites) return HistoryContent::NoSites;
    // Loading and errors take over the body only while nothing is listed; a reload over existing
    // commits keeps the list visible.
    if (isLoading && !hasCommits) return HistoryContent::Skeleton;
    if (hasError && !hasCommits) return HistoryContent::Error;
    if (hasMatches) return HistoryContent::List;
    if (search.empty()) return HistoryContent::NoCommits;
    return HistoryContent::NoMatches;
}

std::string errorPanelMessage(std::string_view error) {
    return std::string(error) + "\n" + std::string(kUnchanged);
}

}  // namespace qv::history_rules
