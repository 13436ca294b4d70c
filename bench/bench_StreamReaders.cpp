/*
 * Measures how fast the Anthropic, Gemini and OpenAI stream readers decode a long reply. One
 * builder per provider repeats a short list of words inside that provider's events until the body
 * is large enough, and a static in each benchmark function keeps the result, so building it is not
 * timed. The shared decode loop then gives each iteration a fresh reader and takes it through a
 * fixed order: feed, finish, response.
 */
#include "Providers/AnthropicStreamReader.h"
#include "Providers/GeminiStreamReader.h"
#include "Providers/OpenAIStreamReader.h"
#include "Support/SseEventBuilders.h"

#include "BenchRuns.h"
#include "BenchTargets.h"

#include <benchmark/benchmark.h>

#include <string>

// Each reader decodes a 20 MB stream shaped like a recorded reply (short text deltas with the
// usual envelope, some reasoning and a long tool call) from memory, in 16 KB network-sized chunks.
namespace {

namespace sse = qv::test::sse;
using Json = nlohmann::ordered_json;

// A lower bound: the builders append whole events until they reach it, so a body ends slightly
// above 20 MB.
constexpr std::size_t kStreamBytes = 20 * 1024 * 1024;
// Chunks are cut by size alone, so a cut can fall inside an event or a JSON string, and the reader
// has to carry the unfinished part over to the next feed.
constexpr std::size_t kChunkBytes = 16 * 1024;

const char* const kWords[] = {"The ", "header ", "now ", "uses ", "a ",     "flex ",   "layout",
                              ", ",   "so ",     "the ", "logo ", "stays ", "centred", ".\n"};

std::string openAIChunk(const Json& delta) {
    Json chunk{
        {"id", "chatcmpl-AbCdEfGhIjKlMnOpQrStUvWxYz"},
        {"object", "chat.completion.chunk"},
        {"created", 1765700000},
        {"model", "gpt-4o-2024-08-06"},
        {"system_fingerprint", "fp_5f2a9c2d7e"},
        {"choices",
         Json::array({Json{
             {"index", 0}, {"delta", delta}, {"logprobs", nullptr}, {"finish_reason", nullptr}}})}};
    return sse::data(chunk);
}

std::string recordedOpenAIStream() {
    std::string body;
    std::size_t i = 0;
    while (body.size() < kStreamBytes) {
        const char* word = kWords[i++ % std::size(kWords)];
        // i has already moved on, so the first chunk is tested as 1. Each full cycle of 50 holds
        // 10 reasoning chunks (0 to 9), 30 of content (10 to 39) and 10 of tool call (40 to 49).
        if (i % 50 < 10) {
            body += openAIChunk(Json{{"reasoning_content", word}});
        } else if (i % 50 < 40) {
            body += openAIChunk(Json{{"content", word}});
        } else {
            // Each fragment starts with a backslash and a quote, which the JSON encoding escapes
            // again, so the reader has to unescape in every piece of the arguments.
            Json call{{"index", 0}, {"function", Json{{"arguments", std::string("\\\"") + word}}}};
            // Only the first fragment of a run carries the id and the name; the nine after it are
            // tied to the call by their index alone.
            if (i % 50 == 40) call["id"] = "call_1", call["function"]["name"] = "write_file";
            body += openAIChunk(Json{{"tool_calls", Json::array({call})}});
        }
    }
    return body + sse::openai::usage(1200, 3400) + sse::done();
}

std::string recordedAnthropicStream() {
    namespace an = sse::anthropic;
    std::string body = an::messageStart(1200) + an::thinkingStart(0);
    std::size_t i = 0;
    // The three blocks follow one another, each stopped before the next starts: thinking up to
    // 4,194,304 bytes, text up to 16,777,216, and tool input for the rest.
    while (body.size() < kStreamBytes / 5)
        body += an::thinkingDelta(0, kWords[i++ % std::size(kWords)]);
    body += an::signatureDelta(0, "EqoBCkgIARABGAIiQL") + an::blockStop(0) + an::textStart(1);
    while (body.size() < kStreamBytes * 4 / 5)
        body += an::textDelta(1, kWords[i++ % std::size(kWords)]);
    body += an::blockStop(1) + an::toolUseStart(2, "toolu_01", "write_file");
    while (body.size() < kStreamBytes) body += an::jsonDelta(2, kWords[i++ % std::size(kWords)]);
    return body + an::blockStop(2) + an::messageDelta(3400) + an::messageStop();
}

std::string recordedGeminiStream() {
    namespace ge = sse::gemini;
    std::string body;
    std::size_t i = 0;
    while (body.size() < kStreamBytes) {
        const char* word = kWords[i++ % std::size(kWords)];
        Json part = i % 50 < 10 ? ge::thoughtPart(word) : ge::textPart(word);
        // Every reply carries usage figures, with an output count that grows by one each time.
        body += sse::data(
            ge::withUsage(ge::reply(Json::array({part})), 1200, static_cast<std::int64_t>(i)));
    }
    return body;
}

template <class Reader>
void decode(benchmark::State& state, const std::string& body) {
    std::size_t seen = 0;
    for (auto _ : state) {
        qv::LLMStreamCallbacks callbacks{
            [](qv::LLMStreamActivity) {},
            [&seen](const std::string& text) { seen += text.size() & 1; },
            [&seen](const std::string& text) { seen += text.size() & 1; }};
        Reader reader(std::move(callbacks));
        for (std::size_t at = 0; at < body.size(); at += kChunkBytes) {
            reader.feed(std::string_view(body).substr(at, kChunkBytes));
        }
        reader.finish();
        benchmark::DoNotOptimize(reader.response());
    }
    benchmark::DoNotOptimize(seen);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

void BM_OpenAIStreamReader(benchmark::State& state) {
    // Built once, although the library may call this function several times while it looks for an
    // iteration count that fills the minimum time.
    static const std::string body = recordedOpenAIStream();
    decode<qv::OpenAIStreamReader>(state, body);
}

void BM_AnthropicStreamReader(benchmark::State& state) {
    static const std::string body = recordedAnthropicStream();
    decode<qv::AnthropicStreamReader>(state, body);
}

void BM_GeminiStreamReader(benchmark::State& state) {
    static const std::string body = recordedGeminiStream();
    decode<qv::GeminiStreamReader>(state, body);
}

}  // namespace

BENCHMARK(BM_OpenAIStreamReader)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_AnthropicStreamReader)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_GeminiStreamReader)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Figures for information only: no target is set for them.
int main(int argc, char** argv) {
    qv::bench::RecordingReporter runs;
    qv::bench::runAll(argc, argv, runs);
    return qv::bench::Targets().verdict();
}
