// Views ask for the app font on every redraw, so a repeated request must cost no more than one
// map lookup under the lock; a miss may be slow, it happens once per key.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchRuns.h"
#include "BenchTargets.h"
#include "DesignSystem/FontCache.h"

namespace {

struct Font {
    std::string description;
};

auto makeFont = [](std::string_view family, double size, qv::FontWeight weight) {
    return std::make_shared<const Font>(Font{qv::FontChoice::cacheKey(family, size, weight)});
};

void BM_FontCacheHit(benchmark::State& state) {
    qv::FontCache<Font> cache;
    // A realistic set of keys: one family, sizes 10.5 to 17, a handful of weights.
    for (double size = 10.5; size <= 17; size += 0.5) {
        for (auto weight : {qv::FontWeight::Regular, qv::FontWeight::Medium,
                            qv::FontWeight::Semibold, qv::FontWeight::Bold}) {
            cache.font("Hanken Grotesk", size, weight, makeFont);
        }
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            cache.font("Hanken Grotesk", 13, qv::FontWeight::Semibold, makeFont));
    }
}
BENCHMARK(BM_FontCacheHit);

void BM_FontCacheHitContended(benchmark::State& state) {
    static qv::FontCache<Font> cache;
    cache.font("Hanken Grotesk", 12, qv::FontWeight::Medium, makeFont);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            cache.font("Hanken Grotesk", 12, qv::FontWeight::Medium, makeFont));
    }
}
BENCHMARK(BM_FontCacheHitContended)->Threads(4);

}  // namespace

// Figures for information only: no target is set for them.
int main(int argc, char** argv) {
    qv::bench::RecordingReporter runs;
    qv::bench::runAll(argc, argv, runs);
    return qv::bench::Targets().verdict();
}
