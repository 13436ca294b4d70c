/*
 * Collects file paths by a recursive, depth-limited walk, then filters them by a substring. The
 * two steps are separate, so matches() works on any list of paths without further listing calls.
 */
#include "Engine/TreeSearch.h"

#include <utility>

#include "Platform/Core/Text.h"

namespace qv {

// Takes `list` and `path` by value, so the coroutine owns them across its suspensions.
Task<Result<std::vector<std::string>, GitHubError>> TreeSearch::flatten(ListFolder list,
                                                                        std::string path,
                                                                        int depth) {
    std::vector<std::string> files;
    // Too deep is not an error; the folder just adds nothing. Starting at depth 0 in the root,
    // a/b/c/x.txt is found but a/b/c/d/x.txt is not.
    if (depth > kMaxDepth) {
        co_return files;
    }
    // Named tasks keep g++ 12 from destroying the call's temporaries twice.
    Task<Listing> listTask = list(path);
    Listing listing = co_await listTask;
    if (!listing) {
        co_return std::unexpected(std::move(listing.error()));
    }
    for (RepoEntry& entry : *listing) {
        if (entry.type == RepoEntry::EntryType::Dir) {
            Task<Result<std::vector<std::string>, GitHubError>> walk =
                flatten(list, entry.path, depth + 1);
            Result<std::vector<std::string>, GitHubError> below = co_await walk;
            if (!below) {
                co_return std::unexpected(std::move(below.error()));
            }
            for (std::string& file : *below) {
                files.push_back(std::move(file));
            }
        } else {
            files.push_back(std::move(entry.path));
        }
    }
    co_return files;
}

std::string TreeSearch::matches(const std::vector<std::string>& paths,
                                std::string_view loweredQuery) {
    std::string out;
    std::size_t kept = 0;
    for (const std::string& path : paths) {
        // Lowers a copy for the comparison; the reply shows the path in its original case.
        if (text::toLower(path).find(loweredQuery) == std::string::npos) {
            continue;
        }
        if (kept > 0) {
            out += '\n';
        }
        out += path;
        if (++kept == kMaxResults) {
            break;
        }
    }
    return kept == 0 ? std::string("No matches.") : out;
}

}  // namespace qv
