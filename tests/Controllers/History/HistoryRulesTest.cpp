/*
 * Checks how a fetched list of commits turns into the titles, search results, day groups and panel
 * states of a history view. CommitIndex::of is built from the commit list, filterCommits answers a
 * search with positions in that list, and groupByDay turns such positions into labelled days, so
 * list, index and positions must belong together. The current day is passed to groupByDay as a
 * number, which lets the test fix it. Separate cases cover date text, which content state wins
 * when several flags are set, and which site a chosen scope refers to.
 */
#include "Controllers/History/HistoryRules.h"

#include <glib.h>
#include <gtest/gtest.h>

#include "Controllers/History/CommitDates.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using namespace history_rules;

CommitEntry commit(std::string sha, std::string message, std::string author, Date date) {
    return CommitEntry{std::move(sha), std::move(message), std::move(author), date};
}

// Builds a moment from calendar fields read as UTC, to whole seconds. The fields must form a real
// date, because GLib returns null for one such as February 30. The GDateTime is a reference this
// function owns, so it is released once its Unix time has been copied out.
Date utc(int year, int month, int day, int hour, int minute = 0, int second = 0) {
    GDateTime* t = g_date_time_new_utc(year, month, day, hour, minute, second);
    Date out{std::chrono::seconds(g_date_time_to_unix(t))};
    g_date_time_unref(t);
    return out;
}

TEST(HistoryRulesTest, RowTitleAndShortHash) {
    struct Case {
        const char* message;
        const char* title;
    } cases[] = {
        {"\n\n  Fix header\nbody", "  Fix header"},
        {"\r\n\r\nCRLF title\r\nmore", "CRLF title"},
        {"One line only, however long it may be", "One line only, however long it may be"},
        {"\n\n", "\n\n"},
        {"", ""},
    };
    // Leading empty lines are skipped, with \n or \r\n endings, but spaces at the start of the
    // title line are kept. A message without any text line comes back unchanged, so "\n\n" stays
    // "\n\n".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(commitTitle(c.message), c.title);
    }
    // The short form is the first seven characters; a shorter hash is returned whole.
    EXPECT_EQ(shortSha("0123456789abcdef"), "0123456");
    EXPECT_EQ(shortSha("abc"), "abc");
}

TEST(HistoryRulesTest, SearchMatchesMessageAuthorOrHashWithoutCase) {
    std::vector<CommitEntry> commits = {
        commit("aaa111", "Add page\n\nfix the footer later", "Ana", {}),
        commit("bbb222", "FIX: nav", "Kim", {}),
        commit("ccc333", "Tweak", "Fixie Bot", {}),
        commit("ddd444", "Other", "Zed", {}),
    };
    // The expected numbers are positions in the commit list. "FIX" finds 0 by the later line "fix
    // the footer later", 1 by its title and 2 by the author "Fixie Bot". A search of nothing but
    // white space counts as no search and keeps all four, while "b22" shows that a match may start
    // in the middle of a hash.
    CommitIndex index = CommitIndex::of(commits);
    struct Case {
        const char* search;
        std::vector<std::size_t> expected;
    } cases[] = {
        {"FIX", {0, 1, 2}},  // a second message line counts; author too
        {"  \n", {0, 1, 2, 3}}, {"", {0, 1, 2, 3}}, {"b22", {1}}, {"DDD", {3}}, {"nothing", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        EXPECT_EQ(filterCommits(index, c.search), c.expected);
    }
}

// Noon today in the local time zone, so that minutes either side stay on the same day.
Date localNoonToday() {
    GDateTime* now = g_date_time_new_now_local();
    // Year, month and day come from one reading of the clock, so midnight passing between the
    // calls can't mix two days.
    GDateTime* noon = g_date_time_new_local(g_date_time_get_year(now), g_date_time_get_month(now),
                                            g_date_time_get_day_of_month(now), 12, 0, 0);
    Date out{std::chrono::seconds(g_date_time_to_unix(noon))};
    g_date_time_unref(noon);
    g_date_time_unref(now);
    return out;
}

TEST(HistoryRulesTest, GroupsByDayNewestFirst) {
    // Each offset is taken from local noon, so a clock change of an hour in between still leaves
    // 24h back on yesterday and 72h back three days ago.
    const Date now = localNoonToday();
    const std::int64_t today = commit_dates::localDay(now);
    std::vector<CommitEntry> commits = {
        commit("old", "m", "a", now - 24h * 3), commit("y1", "m", "a", now - 24h),
        commit("t1", "m", "a", now - 1min),     commit("t2", "m", "a", now),
        commit("t3", "m", "a", now - 1min),  // same moment as t1: fetched order kept
    };
    CommitIndex index = CommitIndex::of(commits);
    auto groups = groupByDay(commits, index, filterCommits(index, ""), today);
    // An ASSERT, because the lines below index the groups and must not run when one is absent.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].label, "Today");
    // Positions 2 and 4 share a moment and 3 is one minute later, so newest first gives 3, then 2
    // and 4 in the order they were fetched.
    EXPECT_EQ(groups[0].commits, (std::vector<std::size_t>{3, 2, 4}));
    EXPECT_EQ(groups[1].label, "Yesterday");
    EXPECT_EQ(groups[2].label, commit_dates::abbreviatedDate(now - 24h * 3));
    EXPECT_EQ(groups[2].commits, (std::vector<std::size_t>{0}));

    // A search that leaves only yesterday gives one group.
    auto only = groupByDay(commits, index, std::vector<std::size_t>{1}, today);
    // Days without a commit get no group: position 1 alone gives "Yesterday" without an empty
    // "Today" before it.
    ASSERT_EQ(only.size(), 1u);
    EXPECT_EQ(only[0].label, "Yesterday");
}

TEST(HistoryRulesTest, DatesInTheUsersLocale) {
    // Noon in UTC is the same calendar day in every time zone people live in.
    EXPECT_EQ(commit_dates::abbreviatedDate(utc(2026, 12, 13, 12)), "Dec 13, 2026");
    // localDay gives consecutive numbers to consecutive days, which is what lets the grouping
    // compare days by plain subtraction.
    EXPECT_EQ(commit_dates::localDay(utc(2026, 12, 14, 12)) -
                  commit_dates::localDay(utc(2026, 12, 13, 12)),
              1);
    const std::string complete = commit_dates::completeDateTime(utc(2026, 12, 13, 12, 7, 35));
    // The hour is left out of both checks because it follows the local time zone.
    EXPECT_NE(complete.find("December 13, 2026 at "), std::string::npos) << complete;
    EXPECT_NE(complete.find(":07:35"), std::string::npos) << complete;
}

// The rows give the precedence. Having no sites beats every other flag. After that, loading shows
// the skeleton only while there are no commits, and it hides an older error. An error shows only
// when there are no commits to keep on screen. With no matches, the search text decides: empty
// means NoCommits, anything else means NoMatches, even three spaces.
TEST(HistoryRulesTest, ContentStatesInOrder) {
    struct Case {
        bool sites, loading, commits, error, matches;
        const char* search;
        HistoryContent expected;
    } cases[] = {
        {false, true, true, true, true, "", HistoryContent::NoSites},
        {true, true, false, true, false, "", HistoryContent::Skeleton},
        {true, true, true, false, true, "", HistoryContent::List},  // a reload keeps the list
        {true, false, false, true, false, "", HistoryContent::Error},
        {true, false, true, true, true, "", HistoryContent::List},  // a failed refresh: no error
        {true, false, false, false, false, "", HistoryContent::NoCommits},
        {true, false, false, false, false, "   ", HistoryContent::NoMatches},  // untrimmed text
        {true, false, true, false, false, "zzz", HistoryContent::NoMatches},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(content(c.sites, c.loading, c.commits, c.error, c.matches, c.search), c.expected);
    }
    EXPECT_EQ(errorPanelMessage("GitHub error 500: x"),
              "GitHub error 500: x\nYour repository and local work are unchanged.");
}

TEST(HistoryRulesTest, ScopeSiteAndLabel) {
    // Only the names are set here; finding Beta by b.id relies on each new site having an id of
    // its own.
    SiteWorkspace a, b;
    a.name = "Alpha";
    b.name = "Beta";
    std::vector<SiteWorkspace> sites = {a, b};
    // No choice means the active site, which is passed in separately from the list.
    EXPECT_EQ(scopeSite(sites, a, std::nullopt), a);
    EXPECT_EQ(scopeLabel(sites, std::nullopt), "Active Site");
    EXPECT_EQ(scopeSite(sites, a, b.id), b);
    EXPECT_EQ(scopeLabel(sites, b.id), "Beta");
    // A chosen site that has gone: no scope site, and no fallback to the active one.
    const Uuid gone = Uuid::generate();
    EXPECT_EQ(scopeSite(sites, a, gone), std::nullopt);
    // The label does fall back, unlike the site: an id that is not in the list reads "Active Site"
    // while scopeSite gives nothing.
    EXPECT_EQ(scopeLabel(sites, gone), "Active Site");
}

}  // namespace
}  // namespace qv
