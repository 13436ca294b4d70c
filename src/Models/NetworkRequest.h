#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Core/Date.h"
#include "Platform/Core/Uuid.h"

namespace qv {

// One request that a page reported; status 0 marks a request that failed without a response.
struct NetworkRequest {
    Uuid id;
    std::string method;
    std::string url;
    std::optional<std::int64_t> status;
    std::optional<std::int64_t> durationMs;
    std::optional<std::int64_t> sizeBytes;
    Date timestamp;

    bool operator==(const NetworkRequest&) const = default;
};

}  // namespace qv
