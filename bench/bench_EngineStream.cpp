// The engine's own time for one streamed chunk while a long conversation is open: the provider
// hands over the whole reply text so far, and the engine buffers it and republishes it to the
// views at most every 33 ms. Target: at most 20 microseconds per chunk.
#include <benchmark/benchmark.h>

#include <glib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchRuns.h"
#include "BenchTargets.h"
#include "Engine/AgentEngine.h"
#include "Platform/Core/Keychain.h"
#include "Platform/Core/Preferences.h"
#include "Platform/Core/SecretStore.h"
#include "Services/Inspection/BrowserController.h"
#include "Services/Notifications/AppNotifications.h"
#include "Services/Settings/SettingsStore.h"

namespace {

using namespace qv;

struct Rig {
    std::filesystem::path dir;
    AppNotifications notifications;
    std::shared_ptr<AgentEngine> engine;
    int published = 0;

    Rig() {
        gchar* made = g_dir_make_tmp("qv-bench-XXXXXX", nullptr);
        dir = made;
        g_free(made);
        auto keychain = std::make_shared<Keychain>(std::make_shared<MemorySecretStore>());
        auto settings = std::make_shared<SettingsStore>(dir / "settings.json", keychain);
        SiteWorkspace site;
        site.name = "Bench";
        site.gitOwner = "acme";
        site.gitRepo = "site";
        settings->setWorkspaces({site});
        auto browser = std::make_shared<BrowserController>(notifications);
        auto preferences = std::make_shared<Preferences>(dir / "preferences.ini");
        engine = std::make_shared<AgentEngine>(settings, browser, preferences);

        // A 2,000-message transcript: the chunk path must not depend on its length.
        std::vector<ChatMessage> transcript;
        transcript.reserve(2000);
        for (int i = 0; i < 2000; ++i) {
            ChatMessage message;
            message.role = i % 2 == 0 ? ChatRole::User : ChatRole::Assistant;
            message.text = "Message " + std::to_string(i) + std::string(400, 'x');
            transcript.push_back(std::move(message));
        }
        engine->setTranscript(std::move(transcript));
        engine->signalChanged().connect([this](AgentEngine::Property) { ++published; });
    }

    ~Rig() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

// Chunks of 8 characters arriving back to back, each call carrying the reply so far, for a reply
// of up to 4,000 characters (then it starts over, as a new turn would).
void BM_EngineStream_ChunkWith2000Messages(benchmark::State& state) {
    Rig rig;
    const std::string reply(4000, 'a');
    std::size_t length = 0;
    for (auto _ : state) {
        length = length >= reply.size() ? 8 : length + 8;
        rig.engine->appendStreamText(reply.substr(0, length));
    }
    state.counters["published"] = rig.published;
    state.counters["transcript"] = static_cast<double>(rig.engine->transcript().size());
}
BENCHMARK(BM_EngineStream_ChunkWith2000Messages)->Unit(benchmark::kMicrosecond);

void BM_EngineStream_ReasoningChunk(benchmark::State& state) {
    Rig rig;
    const std::string reasoning(4000, 'r');
    std::size_t length = 0;
    for (auto _ : state) {
        length = length >= reasoning.size() ? 8 : length + 8;
        rig.engine->appendStreamReasoning(reasoning.substr(0, length));
    }
}
BENCHMARK(BM_EngineStream_ReasoningChunk)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qv::bench::RecordingReporter runs;
    qv::bench::runAll(argc, argv, runs);
    qv::bench::Targets targets;
    targets.check("engine text chunk with 2,000 messages open",
                  runs.time("BM_EngineStream_ChunkWith2000Messages"), "us", 20);
    targets.check("engine reasoning chunk", runs.time("BM_EngineStream_ReasoningChunk"), "us", 20);
    return targets.verdict();
}
