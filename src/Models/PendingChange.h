#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Models/ChangeCategory.h"
#include "Platform/Core/Uuid.h"

namespace qv {

// One staged edit of a repository file, waiting for approval. Kept in memory only.
struct PendingChange {
    struct DiffCounts {
        int added = 0;
        int removed = 0;

        bool operator==(const DiffCounts&) const = default;
    };

    Uuid id = Uuid::generate();
    std::string path;
    // Absent for a file that does not exist yet.
    std::optional<std::string> oldContent;
    std::string newContent;
    std::string message;
    bool isDeletion = false;
    std::vector<std::string> risks;
    // The blob SHA the change was made against, when known.
    std::optional<std::string> baseSHA;
    // Which staging of this change this is: a later write of the same path replaces the content
    // under the same id with a higher version, so an approval names exactly what it saw.
    std::uint64_t version = 0;

    bool operator==(const PendingChange&) const = default;

    ChangeCategory category() const;

    // Compares lines as sets, not as an alignment: a moved or repeated line counts nothing.
    // Lines end at "\n" or "\r\n".
    static DiffCounts diffCounts(std::string_view oldText, std::string_view newText);
};

}  // namespace qv
