#pragma once

#include <cstdint>
#include <optional>

namespace qv {

// The latest timing sample of the previewed page.
struct PerformanceMetrics {
    std::optional<std::int64_t> loadTimeMs;
    std::optional<std::int64_t> domReadyMs;
    std::optional<std::int64_t> transferKB;

    bool operator==(const PerformanceMetrics&) const = default;
};

}  // namespace qv
