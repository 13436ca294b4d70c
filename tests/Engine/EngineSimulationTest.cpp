#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "Engine/EngineSimulation.h"

namespace qv {
namespace {

std::uint64_t fromEnvironment(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    return std::strtoull(text, nullptr, 10);
}

// A fixed set of seeds on every run; scripts/simulate-engine hunts through many more by setting
// the first seed and the count.
TEST(EngineSimulation, EveryInvariantHoldsForEachSeed) {
    const std::uint64_t first = fromEnvironment("QV_SIMULATION_FIRST_SEED", 1);
    const std::uint64_t count = fromEnvironment("QV_SIMULATION_SEEDS", 24);
    const int steps = static_cast<int>(fromEnvironment("QV_SIMULATION_STEPS", 40));
    int broken = 0;
    for (std::uint64_t seed = first; seed < first + count && broken < 3; ++seed) {
        if (std::optional<std::string> failure = test::simulation::runSeed(seed, steps)) {
            ADD_FAILURE() << *failure;
            ++broken;
        }
    }
}

}  // namespace
}  // namespace qv
