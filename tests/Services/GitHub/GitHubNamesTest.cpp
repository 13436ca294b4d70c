#include "Services/GitHub/GitHubNames.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

struct NameCase {
    std::string value;
    bool valid;
};

TEST(GitHubNamesTest, OwnerNames) {
    const NameCase cases[] = {
        {"octocat", true},
        {"my-org", true},
        {"user_emu", true},
        {"A1", true},
        {"", false},
        {"-lead", false},
        {"a/b", false},
        {"..", false},
        {"a b", false},
        {"a?b", false},
        {"caf\xC3\xA9", false},
        {std::string(39, 'a'), true},
        {std::string(40, 'a'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(github_names::isValidOwner(c.value), c.valid);
    }
}

TEST(GitHubNamesTest, RepoNames) {
    const NameCase cases[] = {
        {"site", true},    {"my.site_v2-x", true},
        {".github", true}, {".", false},
        {"..", false},     {"a/b", false},
        {"", false},       {"a#b", false},
        {"a%2e", false},   {std::string(101, 'r'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(github_names::isValidRepo(c.value), c.valid);
    }
}

TEST(GitHubNamesTest, BranchNamesFollowGitRefRules) {
    const NameCase cases[] = {
        {"main", true},        {"feature/new-nav", true},
        {"release-1.2", true}, {"fix#12&x=1", true},  // legal in git; encoded when put into a query
        {"", false},           {"-upload-pack=touch /tmp/x", false},
        {"--force", false},    {"a..b", false},
        {"a b", false},        {"a~1", false},
        {"a^", false},         {"a:b", false},
        {"a?", false},         {"a*", false},
        {"a[b", false},        {"a\\b", false},
        {"a@{1}", false},      {"@", false},
        {"/main", false},      {"main/", false},
        {"a//b", false},       {"main.", false},
        {".hidden", false},    {"a/.b", false},
        {"x.lock", false},     {"a/x.lock/b", false},
        {"tab\there", false},  {"bad\xFF", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(github_names::isValidBranch(c.value), c.valid);
    }
}

TEST(GitHubNamesTest, RepositoryPaths) {
    const NameCase cases[] = {
        {"", true},
        {"index.html", true},
        {"docs/my notes/read me.md", true},
        {"caf\xC3\xA9/na\xC3\xAFve.md", true},
        {".github/workflows/ci.yml", true},
        {"a/../b", false},
        {"..", false},
        {"./a", false},
        {"a/./b", false},
        {"/etc/passwd", false},
        {"a/", false},
        {"a//b", false},
        {"a\\b", false},
        {"a?ref=other", false},
        {"a#frag", false},
        {"line\nbreak", false},
        {"nul\x7F", false},
        {"bad\xC3", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(github_names::isValidRepoPath(c.value), c.valid);
    }
}

TEST(GitHubNamesTest, EncodesPathsKeepingSeparators) {
    EXPECT_EQ(github_names::encodePath("docs/my notes/a#b.md"), "docs/my%20notes/a%23b.md");
    EXPECT_EQ(github_names::encodePath("caf\xC3\xA9.md"), "caf%C3%A9.md");
    EXPECT_EQ(github_names::encodePath("!$&'()*+,-./:=@_~"), "!$&'()*+,-./:=@_~");
    EXPECT_EQ(github_names::encodePath("a;b%c?d\"e"), "a%3Bb%25c%3Fd%22e");
    EXPECT_EQ(github_names::encodePath(""), "");
    // Bytes a C string cannot carry are encoded like any other.
    EXPECT_EQ(github_names::encodePath(std::string("a\0b/\0", 5)), "a%00b/%00");
    EXPECT_EQ(github_names::encodePath("\x01\x7F\xFF"), "%01%7F%FF");
}

TEST(GitHubNamesTest, EncodesQueryValuesSoTheyCannotAddParameters) {
    EXPECT_EQ(github_names::encodeQueryValue("feature/new-nav_1.2~x"), "feature/new-nav_1.2~x");
    EXPECT_EQ(github_names::encodeQueryValue("a&per_page=1#x+y"), "a%26per_page%3D1%23x%2By");
}

}  // namespace
}  // namespace qv
