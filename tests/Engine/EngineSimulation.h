#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qv::test::simulation {

// Drives the real engine (staging, approval, persistence, window sends and bridge runs) through
// `steps` random acts chosen by `seed`, against an in-process model and a loopback GitHub whose
// answers the same seed picks, and checks the engine's invariants after every act. Every outside
// reply that is late stays late until a later act lets it go, and between acts the program runs
// until nothing but those replies is pending, so one seed replays the same run.
//
// Returns nothing when every invariant held; otherwise what broke, with the seed and the acts and
// answers that led there.
std::optional<std::string> runSeed(std::uint64_t seed, int steps);

}  // namespace qv::test::simulation
