#include "Engine/TreeSearch.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv {
namespace {

using Paths = std::vector<std::string>;

RepoEntry entry(std::string path, RepoEntry::EntryType type) {
    RepoEntry e;
    e.path = std::move(path);
    e.type = type;
    return e;
}

// An in-memory repository: folder path -> listing, in the client's order. Every listed folder is
// recorded, so tests can tell which folders were requested.
struct MemoryRepo {
    std::map<std::string, std::vector<RepoEntry>> folders;
    std::map<std::string, GitHubError> failures;
    std::vector<std::string> requested;

    void add(const std::string& path) {
        std::string parent;
        std::size_t start = 0;
        for (std::size_t slash = path.find('/'); slash != std::string::npos;
             slash = path.find('/', start)) {
            std::string folder = path.substr(0, slash);
            auto& entries = folders[parent];
            bool known = false;
            for (const RepoEntry& existing : entries) {
                known = known || existing.path == folder;
            }
            if (!known) {
                // Directories first, like the client's order.
                std::size_t at = 0;
                while (at < entries.size() && entries[at].type == RepoEntry::EntryType::Dir) {
                    ++at;
                }
                entries.insert(entries.begin() + static_cast<long>(at),
                               entry(folder, RepoEntry::EntryType::Dir));
            }
            parent = folder;
            start = slash + 1;
        }
        folders[parent].push_back(entry(path, RepoEntry::EntryType::File));
    }
};

Task<TreeSearch::Listing> listFrom(std::shared_ptr<MemoryRepo> repo, std::string path) {
    repo->requested.push_back(path);
    if (auto failure = repo->failures.find(path); failure != repo->failures.end()) {
        co_return std::unexpected(failure->second);
    }
    co_return repo->folders[path];
}

Task<void> store(Task<Result<Paths, GitHubError>> task,
                 std::shared_ptr<std::optional<Result<Paths, GitHubError>>> out) {
    out->emplace(co_await std::move(task));
}

// The in-memory listing never suspends, so the walk has finished when detach returns.
Result<Paths, GitHubError> walk(const std::shared_ptr<MemoryRepo>& repo) {
    auto out = std::make_shared<std::optional<Result<Paths, GitHubError>>>();
    TreeSearch::ListFolder list = [repo](std::string path) {
        return listFrom(repo, std::move(path));
    };
    detach(store(TreeSearch::flatten(list, "", 0), out));
    EXPECT_TRUE(out->has_value());
    return std::move(**out);
}

TEST(TreeSearch, WalksSubfoldersBeforeAFoldersOwnFiles) {
    auto repo = std::make_shared<MemoryRepo>();
    repo->add("index.html");
    repo->add("about.html");
    repo->add("css/style.css");
    Result<Paths, GitHubError> paths = walk(repo);
    ASSERT_TRUE(paths);
    EXPECT_EQ(*paths, (Paths{"css/style.css", "index.html", "about.html"}));
}

TEST(TreeSearch, StopsBelowDepthThree) {
    auto repo = std::make_shared<MemoryRepo>();
    repo->add("a/b/c/d.txt");
    repo->add("a/b/c/d/e.txt");
    Result<Paths, GitHubError> paths = walk(repo);
    ASSERT_TRUE(paths);
    EXPECT_EQ(*paths, (Paths{"a/b/c/d.txt"}));
    EXPECT_EQ(repo->requested, (Paths{"", "a", "a/b", "a/b/c"}));
}

TEST(TreeSearch, OneFailingFolderFailsTheWalk) {
    auto repo = std::make_shared<MemoryRepo>();
    repo->add("index.html");
    repo->add("a/x.html");
    repo->add("b/y.html");
    repo->failures.emplace("a", GitHubError::http(500, "boom"));
    Result<Paths, GitHubError> paths = walk(repo);
    ASSERT_FALSE(paths);
    EXPECT_EQ(paths.error(), GitHubError::http(500, "boom"));
    // Nothing after the failure is requested.
    EXPECT_EQ(repo->requested, (Paths{"", "a"}));
}

TEST(TreeSearch, MatchesCaseInsensitivelyInWalkOrderUpToForty) {
    Paths paths = {"src/Index.html", "docs/readme.md", "INDEX.md"};
    EXPECT_EQ(TreeSearch::matches(paths, "index"), "src/Index.html\nINDEX.md");
    EXPECT_EQ(TreeSearch::matches(paths, "nothing"), "No matches.");
    EXPECT_EQ(TreeSearch::matches({}, "x"), "No matches.");
    // The empty query matches every path.
    EXPECT_EQ(TreeSearch::matches(paths, ""), "src/Index.html\ndocs/readme.md\nINDEX.md");

    Paths many;
    std::string firstForty;
    for (int i = 0; i < 50; ++i) {
        many.push_back("page" + std::to_string(i) + ".html");
        if (i < 40) {
            firstForty += (i ? "\n" : "") + many.back();
        }
    }
    EXPECT_EQ(TreeSearch::matches(many, "page"), firstForty);
}

}  // namespace
}  // namespace qv
