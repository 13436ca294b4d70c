#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Models/RepoEntry.h"
#include "Platform/Core/Error.h"
#include "Platform/Core/Task.h"
#include "Services/GitHub/GitHubError.h"

namespace qv {

// Finds repository files by a piece of their path. The repository offers no search of its own
// here, so the tree is walked folder by folder through the contents listing.
class TreeSearch {
public:
    static constexpr int kMaxDepth = 3;
    static constexpr std::size_t kMaxResults = 40;

    using Listing = Result<std::vector<RepoEntry>, GitHubError>;
    // Lists one folder ("" is the root). The engine binds it to its GitHub client and the site.
    using ListFolder = std::function<Task<Listing>(std::string path)>;

    // Every file path below `path`, folders of depth 0 to kMaxDepth, subfolders before a folder's
    // own files. Folders are read one after another; the first failing listing fails the walk.
    static Task<Result<std::vector<std::string>, GitHubError>> flatten(ListFolder list,
                                                                       std::string path, int depth);

    // The tool's reply: the first kMaxResults paths whose lower-cased form contains the
    // (already lower-cased) query, one per line, or "No matches.". The empty query matches all.
    static std::string matches(const std::vector<std::string>& paths,
                               std::string_view loweredQuery);

    TreeSearch() = delete;
};

}  // namespace qv
