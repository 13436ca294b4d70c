/*
 * Hashes a repository summary over the same seven fields that its defaulted equality compares, so
 * equal summaries hash alike; a new field belongs in both.
 */
#include "Models/GitHubRepoSummary.h"

#include "Models/HashCombine.h"

size_t std::hash<qv::GitHubRepoSummary>::operator()(
    const qv::GitHubRepoSummary& repo) const noexcept {
    size_t seed = 0;
    qv::hashCombine(seed, repo.id);
    qv::hashCombine(seed, repo.owner);
    qv::hashCombine(seed, repo.name);
    qv::hashCombine(seed, repo.fullName);
    qv::hashCombine(seed, repo.defaultBranch);
    qv::hashCombine(seed, repo.homepage);
    qv::hashCombine(seed, repo.isPrivate);
    return seed;
}
