#pragma once

// Runs the Google Benchmark cases of a program with the usual console output while keeping every
// run's figures, so the program can hold them against its targets afterwards.
#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qv::bench {

class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            const std::string& args = run.run_name.args;
            runs_[run.run_name.function_name + (args.empty() ? "" : "/" + args)] = run;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The run of a function ("BM_Load", or "BM_Load/2" for an argument), unless it did not run
    // or failed.
    const Run* find(const std::string& name) const {
        auto found = runs_.find(name);
        if (found == runs_.end() || found->second.error_occurred) return nullptr;
        return &found->second;
    }

    // Time per iteration in the benchmark's own unit.
    std::optional<double> time(const std::string& name) const {
        const Run* run = find(name);
        if (run == nullptr) return std::nullopt;
        return run->GetAdjustedRealTime();
    }

    std::optional<double> counter(const std::string& name, const std::string& counter) const {
        const Run* run = find(name);
        if (run == nullptr) return std::nullopt;
        auto found = run->counters.find(counter);
        if (found == run->counters.end()) return std::nullopt;
        return found->second.value;
    }

private:
    std::map<std::string, Run> runs_;
};

// Initializes the library from the command line and runs every case registered.
inline void runAll(int& argc, char** argv, RecordingReporter& reporter) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

}  // namespace qv::bench
