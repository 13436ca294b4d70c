#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Engine/AgentEngine.h"
#include "Engine/EngineTestKit.h"
#include "Engine/ScriptedProvider.h"
#include "Platform/Core/Json.h"
#include "Support/RunUntilDone.h"

namespace qv::test {

inline Task<std::shared_ptr<LLMProvider>> provide(std::shared_ptr<LLMProvider> provider) {
    co_return provider;
}

// GitHub's answer to a commit that was made.
inline FakeResponse commitAnswer(std::string sha) {
    return FakeResponse::json(
        201, dumpJson(Json{{"content", Json::object()}, {"commit", {{"sha", sha}}}}));
}

// An engine over the loopback GitHub whose runs are served by a scripted model.
struct RunRig : engine::EngineRig {
    std::shared_ptr<ScriptedProvider> model = std::make_shared<ScriptedProvider>();
    // Commits the fake GitHub received: the decoded path and the JSON body.
    std::vector<std::pair<std::string, Json>> commits;

    explicit RunRig(bool withSite = true, bool withToken = true) : EngineRig(withSite, withToken) {
        std::shared_ptr<ScriptedProvider> scripted = model;
        engine->setProviderSource([scripted] { return provide(scripted); });
        engine->setConversationStore(conversations);
    }

    // Answers the PUT of `path` (in `owner/repo`) with `response`, recording each commit.
    void acceptCommits(const std::string& path, FakeResponse response = commitAnswer("c0ffee"),
                       const std::string& repo = "acme/site") {
        server.route("PUT", "/repos/" + repo + "/contents/" + path,
                     [this, response, path](const FakeRequest& request) {
                         commits.emplace_back(request.path,
                                              parseJson(request.body).value_or(Json()));
                         return response;
                     });
    }

    static FakeResponse commitReply() { return commitAnswer("c0ffee"); }

    // Sends from the window and waits until the sender has heard whether the message was taken
    // and whatever run it started has wound down: nothing of that send can happen after this.
    // Returns what the sender was told, once per call it received.
    std::vector<bool> sendAndSettle(const std::string& text,
                                    std::vector<Attachment> attachments = {}) {
        auto outcomes = std::make_shared<std::vector<bool>>();
        engine->send(text, std::move(attachments),
                     [outcomes](bool accepted) { outcomes->push_back(accepted); });
        EXPECT_TRUE(waitFor(
            [&] { return !outcomes->empty() && AgentEngineTestPeer::runsWoundDown(*engine); },
            "the send to be answered and its run to wind down"));
        return *outcomes;
    }

    // Sends from the window and waits for the run to come to rest.
    void sendAndWait(const std::string& text, std::vector<Attachment> attachments = {}) {
        std::size_t before = model->requests.size();
        engine->send(text, std::move(attachments));
        ASSERT_TRUE(spinUntil([&] {
            return model->requests.size() > before && !isBusy(engine->state()) &&
                   !engine->transcript().empty() &&
                   engine->transcript().back().role == ChatRole::Assistant;
        })) << "the run did not end";
    }
};

// Every tool call of an assistant turn is followed, before any other message, by exactly one
// result: the shape every backend requires of a context.
inline void expectEveryCallAnswered(const std::vector<LLMMessage>& messages) {
    for (std::size_t i = 0; i < messages.size(); ++i) {
        if (messages[i].role != "assistant" || !messages[i].toolCalls) {
            continue;
        }
        std::multiset<std::string> answered;
        std::size_t j = i + 1;
        for (; j < messages.size() && messages[j].role == "tool"; ++j) {
            answered.insert(messages[j].toolCallID.value_or(""));
        }
        std::multiset<std::string> asked;
        for (const LLMToolCall& call : *messages[i].toolCalls) {
            asked.insert(call.id);
        }
        EXPECT_EQ(answered, asked) << "tool calls of message " << i << " are not all answered";
    }
}

inline std::vector<std::string> roles(const std::vector<LLMMessage>& messages) {
    std::vector<std::string> out;
    for (const LLMMessage& message : messages) {
        out.push_back(message.role);
    }
    return out;
}

}  // namespace qv::test
