#pragma once

#include <string>

namespace qv {

// A release an update feed offers.
struct UpdateRelease {
    std::string version;
    std::string url;
    std::string notes;
    std::string sha256;
    bool operator==(const UpdateRelease&) const = default;
};

}  // namespace qv
