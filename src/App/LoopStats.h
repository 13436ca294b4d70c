#pragma once

namespace qv::loop_stats {

// Only for the streaming benchmark, and only when QV_BENCH_LOOP_STATS names a file: times every
// turn of the main loop outside its poll. Does nothing otherwise.
void installFromEnvironment();

// Ends the file: one line per turn, "<start µs> <duration µs>" on the monotonic clock, written
// by a thread of its own as the turns come. When QV_BENCH_LOOP_CPU_STATS names a file too, it
// gets the same lines with the main thread's CPU time in each turn: on a loaded machine a turn's
// wall time includes the time other programs held the CPU.
void writeReport();

}  // namespace qv::loop_stats
