#pragma once

#include <string>
#include <vector>

#include "Platform/Core/Json.h"
#include "Platform/Core/LoopbackAddress.h"
#include "Support/FakeServer.h"

namespace qv::test {

// A local model runtime (as Ollama or a llama.cpp server) on 127.0.0.1: lists `models` at
// GET /v1/models and answers every chat request with `reply`, unstreamed, or streamed in two
// pieces with `streams`; with `holdsChat` it takes a chat request and never answers it, with
// `holdsChatBody` it sends the reply's head and nothing more.
struct FakeModelRuntime {
    FakeServer server;
    std::vector<std::string> models{"fake-local"};
    std::string reply = "Hello from the runtime.";
    bool streams = false;
    bool holdsChat = false;
    bool holdsChatBody = false;

    FakeModelRuntime() {
        server.route("GET", "/v1/models", [this](const FakeRequest&) {
            Json data = Json::array();
            for (const std::string& model : models) {
                data.push_back(Json{{"id", model}, {"object", "model"}});
            }
            return FakeResponse::json(200, dumpJson(Json{{"object", "list"}, {"data", data}}));
        });
        server.route("POST", "/v1/chat/completions", [this](const FakeRequest&) {
            if (holdsChat) {
                FakeResponse held;
                held.held = true;
                return held;
            }
            if (holdsChatBody) {
                FakeResponse started = FakeResponse::stream({});
                started.headOnly = true;
                return started;
            }
            if (streams) {
                auto delta = [](const std::string& text) {
                    Json choice{{"delta", Json{{"content", text}}}};
                    return "data: " + dumpJson(Json{{"choices", Json::array({choice})}}) + "\n\n";
                };
                const std::size_t half = reply.size() / 2;
                return FakeResponse::stream(
                    {delta(reply.substr(0, half)), delta(reply.substr(half)) + "data: [DONE]\n\n"});
            }
            Json message{{"role", "assistant"}, {"content", reply}};
            return FakeResponse::json(
                200, dumpJson(Json{{"choices", Json::array({Json{{"message", message}}})}}));
        });
    }
    FakeModelRuntime(const FakeModelRuntime&) = delete;
    FakeModelRuntime& operator=(const FakeModelRuntime&) = delete;

    LoopbackAddress address() const { return {"127.0.0.1", server.port()}; }

    std::vector<FakeRequest> requestsTo(const std::string& path) const {
        std::vector<FakeRequest> out;
        for (const FakeRequest& request : server.requests()) {
            if (request.path == path) out.push_back(request);
        }
        return out;
    }
};

}  // namespace qv::test
