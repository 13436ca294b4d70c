#pragma once

namespace qv::loop_stats {

// Only for the streaming benchmark, and only when QV_BENCH_LOOP_STATS names a file: times every
// turn of the main loop outside its poll. Does nothing otherwise.
void installFromEnvironment();

// Ends the file: one line per turn, "<start µs> <duration µs>" on the monotonic clock, written
// by a thread of its own as the turns come.
void writeReport();

}  // namespace qv::loop_stats
