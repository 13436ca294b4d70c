/*
 * Names the two entry types, reads them back, and hashes an entry over the four fields that its
 * equality compares.
 */
#include "Models/RepoEntry.h"

#include "Models/HashCombine.h"

namespace qv {

std::string_view rawValue(RepoEntry::EntryType type) {
    switch (type) {
        case RepoEntry::EntryType::File:
            return "file";
        case RepoEntry::EntryType::Dir:
            return "dir";
    }
    return {};
}

// The match is exact, so "Dir" or an unknown type gives nothing instead of falling back to File.
std::optional<RepoEntry::EntryType> repoEntryTypeFromRawValue(std::string_view text) {
    if (text == "file") {
        return RepoEntry::EntryType::File;
    }
    if (text == "dir") {
        return RepoEntry::EntryType::Dir;
    }
    return std::nullopt;
}

}  // namespace qv

size_t std::hash<qv::RepoEntry>::operator()(const qv::RepoEntry& entry) const noexcept {
    size_t seed = 0;
    qv::hashCombine(seed, entry.path);
    qv::hashCombine(seed, entry.type);
    // For these optionals the overload mixes in presence first, so an absent size and a size of 0
    // feed different input.
    qv::hashCombine(seed, entry.sha);
    qv::hashCombine(seed, entry.size);
    return seed;
}
