#pragma once

#include <string>

#include "Platform/Core/Date.h"

namespace qv {

// One commit of a branch as the GitHub client reads it. Identified by `sha`.
struct CommitEntry {
    std::string sha;
    std::string message;
    std::string author;
    Date date{};

    bool operator==(const CommitEntry&) const = default;
};

}  // namespace qv
