#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// One entry of a repository folder listing. Identified by `path`.
struct RepoEntry {
    enum class EntryType {
        File,
        Dir,
    };

    std::string path;
    EntryType type = EntryType::File;
    std::optional<std::string> sha;
    // In bytes.
    std::optional<std::int64_t> size;

    bool operator==(const RepoEntry&) const = default;
};

// "file" or "dir".
std::string_view rawValue(RepoEntry::EntryType type);
std::optional<RepoEntry::EntryType> repoEntryTypeFromRawValue(std::string_view text);

}  // namespace qv

template <>
struct std::hash<qv::RepoEntry> {
    size_t operator()(const qv::RepoEntry& entry) const noexcept;
};
