// Search over a fake repository of 20,000 file paths in folders up to depth 3, with the reply cut
// at 40 paths. The folder listings come from memory, so this measures the walk and the filter,
// not the network.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BenchRuns.h"
#include "BenchTargets.h"
#include "Engine/TreeSearch.h"

namespace {

using qv::RepoEntry;
using qv::TreeSearch;

struct FakeRepo {
    std::map<std::string, std::vector<RepoEntry>> folders;
    std::size_t fileCount = 0;
};

// 10 x 10 x 10 folders below the root, each leaf folder holding 20 files: 20,000 files at depth 3.
FakeRepo makeRepo() {
    FakeRepo repo;
    const char* kinds[] = {"index.html", "style.css", "app.js", "logo.svg", "README.md"};
    auto entry = [](std::string path, RepoEntry::EntryType type) {
        RepoEntry e;
        e.path = std::move(path);
        e.type = type;
        return e;
    };
    auto dir = [&entry](std::string path) {
        return entry(std::move(path), RepoEntry::EntryType::Dir);
    };
    auto file = [&entry](std::string path) {
        return entry(std::move(path), RepoEntry::EntryType::File);
    };
    for (int a = 0; a < 10; ++a) {
        std::string pa = "section" + std::to_string(a);
        repo.folders[""].push_back(dir(pa));
        for (int b = 0; b < 10; ++b) {
            std::string pb = pa + "/Topic" + std::to_string(b);
            repo.folders[pa].push_back(dir(pb));
            for (int c = 0; c < 10; ++c) {
                std::string pc = pb + "/page" + std::to_string(c);
                repo.folders[pb].push_back(dir(pc));
                for (int f = 0; f < 20; ++f) {
                    repo.folders[pc].push_back(
                        file(pc + "/" + std::to_string(f) + "-" + kinds[f % 5]));
                    ++repo.fileCount;
                }
            }
        }
    }
    return repo;
}

const FakeRepo& repo() {
    static const FakeRepo r = makeRepo();
    return r;
}

qv::Task<TreeSearch::Listing> listFolder(const FakeRepo* source, std::string path) {
    auto it = source->folders.find(path);
    if (it == source->folders.end()) {
        co_return std::vector<RepoEntry>{};
    }
    co_return it->second;
}

qv::Task<void> collect(qv::Task<qv::Result<std::vector<std::string>, qv::GitHubError>> walk,
                       std::shared_ptr<std::vector<std::string>> out) {
    auto result = co_await std::move(walk);
    if (result) {
        *out = std::move(*result);
    }
}

// Nothing here waits on the main loop, so a detached task runs to its end before detach returns.
std::vector<std::string> flattenNow() {
    auto out = std::make_shared<std::vector<std::string>>();
    const FakeRepo* source = &repo();
    TreeSearch::ListFolder list = [source](std::string path) {
        return listFolder(source, std::move(path));
    };
    qv::detach(collect(TreeSearch::flatten(list, "", 0), out));
    return std::move(*out);
}

void BM_TreeSearch_WalkAndFilter(benchmark::State& state) {
    std::string reply;
    for (auto _ : state) {
        std::vector<std::string> paths = flattenNow();
        reply = TreeSearch::matches(paths, "index");
        benchmark::DoNotOptimize(reply);
    }
    state.counters["paths"] = static_cast<double>(repo().fileCount);
}
BENCHMARK(BM_TreeSearch_WalkAndFilter)->Unit(benchmark::kMillisecond);

// The filter alone, with a query that matches only late paths, so all 20,000 are lower-cased.
void BM_TreeSearch_FilterOnly(benchmark::State& state) {
    std::vector<std::string> paths = flattenNow();
    for (auto _ : state) {
        std::string reply = TreeSearch::matches(paths, "section9/topic9/page9/19-");
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_TreeSearch_FilterOnly)->Unit(benchmark::kMillisecond);

}  // namespace

// Figures for information only: no target is set for them.
int main(int argc, char** argv) {
    qv::bench::RecordingReporter runs;
    qv::bench::runAll(argc, argv, runs);
    return qv::bench::Targets().verdict();
}
