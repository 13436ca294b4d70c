// Speed of the settings and conversation stores at the sizes they are expected to hold:
// one settings assignment with 200 sites (target: at most 2 ms), loading 1,000 conversations
// of 40 MB (at most 400 ms), and the main thread's share of one conversation save with that
// history (at most 10 ms).

#include <benchmark/benchmark.h>
#include <glib.h>

#include <chrono>
#include <cstdio>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "BenchRuns.h"
#include "BenchTargets.h"
#include "Platform/Core/Files.h"
#include "Platform/Core/Json.h"
#include "Services/Conversations/ConversationStore.h"
#include "Services/Settings/SettingsStore.h"

namespace {

using namespace qv;

// Owns one fresh temporary directory and deletes it with everything inside on destruction. The
// benchmarks declare it before their store, so the store is destroyed first and the directory
// outlives it.
class ScratchDir {
public:
    ScratchDir() {
        gchar* made = g_dir_make_tmp("qv-bench-XXXXXX", nullptr);
        // The path copies the characters, so GLib's buffer can be freed straight after.
        path_ = made;
        g_free(made);
    }
    ~ScratchDir() {
        std::error_code ignored;
        // The overload taking an error code reports a failed removal there instead of throwing,
        // since an exception leaving a destructor would end the program.
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Returns exactly `size` bytes of text. Each round adds 47 bytes (20, the seed, 26), so for 80 the
// loop stops at 94 and the resize cuts the excess.
std::string filler(size_t size, char seed) {
    std::string out;
    out.reserve(size);
    while (out.size() < size) {
        out += "The quick brown fox ";
        out += seed;
        out += " jumps over the lazy dog. ";
    }
    out.resize(size);
    return out;
}

// The number makes names and repositories distinct, while the filler fields have fixed sizes: 300
// + 560 + 400 = 1,260 bytes a site, or about 252 kB of filler for 200 sites.
SiteWorkspace realisticSite(int n) {
    SiteWorkspace site;
    site.name = "Site number " + std::to_string(n);
    site.gitOwner = "owner" + std::to_string(n);
    site.gitRepo = "repository-" + std::to_string(n);
    site.githubCredentialID = Uuid::generate();
    site.techStack = TechStack::Astro;
    site.deployment = DeploymentType::Netlify;
    site.defaultModel = "gpt-4o";
    site.customRules = filler(300, 'r');
    site.siteProfile = SiteProfile{filler(120, 'a'), filler(80, 'b'), filler(80, 'c'),
                                   filler(120, 'd'), filler(80, 'e'), filler(80, 'f')};
    site.deploymentConfig = {{"liveURL", "https://site" + std::to_string(n) + ".example"}};
    site.accentHex = "#3366FF";
    site.memory = filler(400, 'm');
    return site;
}

void BM_SettingsAssignmentWith200Sites(benchmark::State& state) {
    ScratchDir dir;
    auto keychain = std::make_shared<Keychain>(std::make_shared<MemorySecretStore>());
    auto store = std::make_shared<SettingsStore>(dir.path() / "settings.json", keychain,
                                                 dir.path() / "production" / "settings.json");
    std::vector<SiteWorkspace> sites;
    for (int i = 0; i < 200; ++i) {
        sites.push_back(realisticSite(i));
    }
    // Filling the store happens before the loop, so only the single assignments are timed.
    store->setWorkspaces(std::move(sites));
    int n = 0;
    for (auto _ : state) {
        // The name cycles through model-0 to model-6, so two assignments in a row never carry the
        // same value.
        store->setModel("model-" + std::to_string(n++ % 7));
    }
    // The main thread's share is measured; the writer finishes on its own thread.
    store->flush();
    // Read after the flush, so the size is that of the finished file.
    state.counters["fileKB"] =
        static_cast<double>(std::filesystem::file_size(store->file())) / 1000.0;
}
BENCHMARK(BM_SettingsAssignmentWith200Sites)->Unit(benchmark::kMillisecond);

// About 40 kB per conversation: twenty messages of text and one attachment.
std::vector<ChatMessage> transcript(int n) {
    // The filler adds up to 20 x 900 for the texts, 10 x 100 for the reasoning and 15,000 for the
    // attachment, 34,000 characters; ids, keys and tool events come on top.
    std::vector<ChatMessage> messages;
    for (int m = 0; m < 20; ++m) {
        ChatMessage message;
        message.role = m % 2 == 0 ? ChatRole::User : ChatRole::Assistant;
        // The seed letter shifts with both the conversation and the message: n = 25 and m = 3 give
        // 28 % 26 = 2, a 'c'. Neighbouring messages therefore differ.
        message.text = filler(900, static_cast<char>('a' + (n + m) % 26));
        if (m % 2 == 1) {
            message.toolEvents.push_back(ToolEvent{Uuid::generate(), "read_file",
                                                   "Read src/page" + std::to_string(m) + ".html",
                                                   ToolEvent::Status::Success});
            message.reasoning = filler(100, 'z');
        }
        messages.push_back(std::move(message));
    }
    messages[0].attachments.push_back(
        Attachment{Uuid::generate(), "notes.txt", "text/plain", filler(15000, 'x')});
    return messages;
}

// Builds the history on the first call and returns the same path afterwards, so its cost falls
// outside the timed loops, which begin after the call. The directory is a static constructed
// before the path and lasts until the process exits. Benchmarks that save must work on a copy,
// because the others load this very file.
const std::filesystem::path& historyFile() {
    static ScratchDir dir;
    static const std::filesystem::path file = [] {
        Json array = Json::array();
        for (int i = 0; i < 1000; ++i) {
            SavedConversation c;
            c.title = "Conversation " + std::to_string(i);
            c.workspaceID = Uuid::generate();
            c.messages = transcript(i);
            c.updatedAt = fromReferenceSeconds(700000000.0 + i);
            array.push_back(c.toJson());
        }
        std::filesystem::path path = dir.path() / "conversations.json";
        (void)files::writeAtomic(path, dumpJson(array));
        return path;
    }();
    return file;
}

void BM_ConversationsLoad1000(benchmark::State& state) {
    const std::filesystem::path& source = historyFile();
    for (auto _ : state) {
        // Constructing the store is what loads the file, so this line is the measured work.
        auto store = std::make_unique<ConversationStore>(source);
        benchmark::DoNotOptimize(store->conversations().data());
        state.PauseTiming();
        if (store->conversations().size() != 1000) {
            state.SkipWithError("history did not load");
        }
        // Freed while the clock is paused; left to the end of the scope, releasing 1,000
        // conversations would count as loading time.
        store.reset();
        state.ResumeTiming();
    }
    state.counters["fileMB"] = static_cast<double>(std::filesystem::file_size(source)) / 1e6;
}
BENCHMARK(BM_ConversationsLoad1000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same load in a fresh process (this program started again with --load-conversations), as
// at start-up: every page of the new heap is faulted in for the first time, which on some
// virtual machines costs far more than the parsing itself.
void BM_ConversationsLoad1000FreshProcess(benchmark::State& state) {
    const std::filesystem::path& source = historyFile();
    std::error_code error;
    // The link gives the absolute path of the running program, whatever the working directory or
    // the name it was started by.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
    for (auto _ : state) {
        const char* argv[] = {self.c_str(), "--load-conversations", source.c_str(), nullptr};
        gchar* out = nullptr;
        gint status = 0;
        // Waits for the child to end and collects its standard output in `out`, which is the only
        // channel for the result: the loader returns 0 even when nothing was loaded and prints -1
        // instead.
        if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr,
                          nullptr, &out, nullptr, &status, nullptr)) {
            state.SkipWithError("cannot start the loader");
            return;
        }
        // Reads a decimal point in any locale, matching how the child formats the number.
        const double seconds = g_ascii_strtod(out != nullptr ? out : "-1", nullptr);
        g_free(out);
        if (seconds < 0) {
            state.SkipWithError("history did not load");
            return;
        }
        // The child times its own load, so starting the process is left out. This value counts
        // only because the benchmark is registered with manual time.
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_ConversationsLoad1000FreshProcess)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// The time save() holds the main thread; encoding and writing happen on the writer thread,
// which is drained outside the timed region so that every save starts from a quiet writer.
void BM_ConversationSaveMainThread(benchmark::State& state) {
    ScratchDir dir;
    // Saving rewrites the file, so each run gets its own copy of the shared history.
    std::filesystem::copy_file(historyFile(), dir.path() / "conversations.json");
    ConversationStore store(dir.path() / "conversations.json");
    // Saves go to a conversation already in the store; the index needs at least 11 loaded ones.
    const Uuid id = store.conversations()[10]->id;
    std::vector<ChatMessage> messages = transcript(10);
    // One full write is finished before the loop, so the first timed save does not have to wait
    // for it.
    store.persist();
    store.flush();
    for (auto _ : state) {
        state.PauseTiming();
        // The save consumes its messages, so each round needs a new copy, made while the clock is
        // paused. The dot goes on the copy only, so the text does not grow from round to round.
        std::vector<ChatMessage> copy = messages;
        copy.back().text += ".";
        state.ResumeTiming();
        benchmark::DoNotOptimize(store.save(std::nullopt, std::move(copy), std::nullopt, id));
        state.PauseTiming();
        store.flush();
        state.ResumeTiming();
    }
}
// The count is fixed because the library would otherwise choose it from the timed part alone, and
// each short save also brings an untimed write of the whole history.
BENCHMARK(BM_ConversationSaveMainThread)->Unit(benchmark::kMillisecond)->Iterations(30);

// For information: one save until the whole 40 MB file is on disk.
void BM_ConversationSaveToDisk(benchmark::State& state) {
    ScratchDir dir;
    std::filesystem::copy_file(historyFile(), dir.path() / "conversations.json");
    ConversationStore store(dir.path() / "conversations.json");
    const Uuid id = store.conversations()[10]->id;
    std::vector<ChatMessage> messages = transcript(10);
    store.persist();
    store.flush();
    for (auto _ : state) {
        store.save(std::nullopt, messages, std::nullopt, id);
        // Here the flush stays inside the timing, so encoding and writing count too.
        store.flush();
    }
}
BENCHMARK(BM_ConversationSaveToDisk)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

// Loads one conversation file and prints the seconds it took, or -1.
static int loadConversations(const char* file) {
    // Runs in the child process only. The end time is taken right after the constructor, before
    // any formatting or printing.
    const auto start = std::chrono::steady_clock::now();
    qv::ConversationStore store(file);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char text[G_ASCII_DTOSTR_BUF_SIZE];
    std::puts(store.conversations().empty() ? "-1" : g_ascii_dtostr(text, sizeof text, seconds));
    return 0;
}

int main(int argc, char** argv) {
    // Handled before the benchmark library sees the arguments, so the child loads one file and
    // exits instead of running the benchmarks and starting children of its own.
    if (argc == 3 && std::string_view(argv[1]) == "--load-conversations") {
        return loadConversations(argv[2]);
    }
    qv::bench::RecordingReporter runs;
    qv::bench::runAll(argc, argv, runs);
    qv::bench::Targets targets;
    targets.check("settings assignment with 200 sites",
                  runs.time("BM_SettingsAssignmentWith200Sites"), "ms", 2);
    // Both loads are held to the same 400 ms, in this process and in a fresh one. The save to disk
    // is not checked against a target.
    targets.check("loading 1,000 conversations", runs.time("BM_ConversationsLoad1000"), "ms", 400);
    targets.check("loading 1,000 conversations in a fresh process",
                  runs.time("BM_ConversationsLoad1000FreshProcess"), "ms", 400);
    targets.check("conversation save, main thread's share",
                  runs.time("BM_ConversationSaveMainThread"), "ms", 10);
    return targets.verdict();
}
