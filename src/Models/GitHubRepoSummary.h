#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qv {

// A repository the signed-in account can reach. Identified by `id`, GitHub's numeric id.
struct GitHubRepoSummary {
    std::int64_t id = 0;
    std::string owner;
    std::string name;
    // Owner and name joined by "/".
    std::string fullName;
    std::string defaultBranch;
    std::optional<std::string> homepage;
    bool isPrivate = false;

    bool operator==(const GitHubRepoSummary&) const = default;
};

}  // namespace qv

template <>
struct std::hash<qv::GitHubRepoSummary> {
    size_t operator()(const qv::GitHubRepoSummary& repo) const noexcept;
};
