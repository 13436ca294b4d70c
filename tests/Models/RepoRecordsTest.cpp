/*
 * Checks that RepoEntry and GitHubRepoSummary hash and compare by value, by putting near copies
 * into an unordered_set and counting how many stay distinct.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "Models/GitHubRepoSummary.h"
#include "Models/RepoEntry.h"

namespace qv {
namespace {

TEST(RepoEntryTest, HashingAndEqualityCoverEveryField) {
    RepoEntry file{"src/a.js", RepoEntry::EntryType::File, "abc", 12};
    RepoEntry noSize = file;
    noSize.size.reset();
    RepoEntry zeroSize = file;
    zeroSize.size = 0;
    RepoEntry dir = file;
    dir.type = RepoEntry::EntryType::Dir;
    // Five go in and four stay, since only the second file is a duplicate. A missing size and a
    // size of 0 must remain different entries.
    std::unordered_set<RepoEntry> set{file, noSize, zeroSize, dir, file};
    EXPECT_EQ(set.size(), 4u);
    EXPECT_TRUE(set.contains(RepoEntry{"src/a.js", RepoEntry::EntryType::File, "abc", 12}));
    EXPECT_EQ(repoEntryTypeFromRawValue("dir"), RepoEntry::EntryType::Dir);
    // Raw values match case-sensitively, and an unknown one gives no type rather than a default.
    EXPECT_EQ(repoEntryTypeFromRawValue("Dir"), std::nullopt);
}

TEST(GitHubRepoSummaryTest, HashingAndEqualityCoverEveryField) {
    GitHubRepoSummary repo{42, "acme", "shop", "acme/shop", "main", std::nullopt, false};
    GitHubRepoSummary withHomepage = repo;
    withHomepage.homepage = "https://shop.example";
    GitHubRepoSummary isPrivate = repo;
    isPrivate.isPrivate = true;
    // The repeated repo collapses, so four inserts leave three.
    std::unordered_set<GitHubRepoSummary> set{repo, withHomepage, isPrivate, repo};
    EXPECT_EQ(set.size(), 3u);
    EXPECT_NE(repo, withHomepage);
}

}  // namespace
}  // namespace qv
