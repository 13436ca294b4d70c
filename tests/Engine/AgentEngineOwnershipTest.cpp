#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Engine/AgentEngine.h"
#include "Engine/RunRig.h"
#include "Platform/Core/Base64.h"

namespace qv {
namespace {

using test::answerStep;
using test::callsStep;
using test::RunRig;
using test::ScriptedProvider;
using test::toolCall;

LLMToolCall write(std::string id, const std::string& path, const std::string& content) {
    return toolCall(std::move(id), "write_file",
                    R"({"path":")" + path + R"(","content":")" + content + R"("})");
}

test::FakeResponse heldCommit() {
    test::FakeResponse response = test::commitAnswer("c0ffee");
    response.held = true;
    return response;
}

// Holds a run's provider check until the test opens it.
Task<std::shared_ptr<LLMProvider>> heldProvider(std::shared_ptr<bool> open,
                                                std::shared_ptr<LLMProvider> provider) {
    while (!*open) {
        Task<Result<void>> wait = sleepFor(std::chrono::milliseconds(5));
        co_await wait;
    }
    co_return provider;
}

// The agent writes index.html twice ("write, then fix"); the review opened on the first version.
// Approving what was seen once replaced commits nothing and says why; approving what is staged
// now commits that, and nothing of the later version is lost.
TEST(AgentEngineOwnership, AnApprovalCommitsTheVersionItNamesOrNothing) {
    RunRig rig;
    rig.github.publish({"index.html"});
    rig.acceptCommits("index.html");
    rig.model->steps = {callsStep({write("w1", "index.html", "ONE")}), answerStep("Wrote it."),
                        callsStep({write("w2", "index.html", "TWO")}), answerStep("Fixed it.")};
    rig.sendAndWait("Write the page");
    ASSERT_EQ(rig.engine->pendingChanges().size(), 1u);
    const PendingChange seen = rig.engine->pendingChanges().front();
    rig.sendAndWait("Fix it");
    ASSERT_EQ(rig.engine->pendingChanges().size(), 1u);
    EXPECT_EQ(rig.engine->pendingChanges().front().id, seen.id);
    EXPECT_EQ(rig.engine->pendingChanges().front().newContent, "TWO");

    EXPECT_FALSE(test::runUntilDone(rig.engine->approve(seen)));
    EXPECT_TRUE(rig.commits.empty());
    ASSERT_TRUE(rig.engine->lastError());
    EXPECT_NE(rig.engine->lastError()->find("index.html"), std::string::npos);
    EXPECT_NE(rig.engine->lastError()->find("nothing was committed"), std::string::npos);
    ASSERT_EQ(rig.engine->pendingChanges().size(), 1u);
    EXPECT_EQ(rig.engine->pendingChanges().front().newContent, "TWO");

    const PendingChange now = rig.engine->pendingChanges().front();
    EXPECT_TRUE(test::runUntilDone(rig.engine->approve(now)));
    ASSERT_EQ(rig.commits.size(), 1u);
    EXPECT_EQ(rig.commits[0].second["content"], base64Encode("TWO"));
    EXPECT_TRUE(rig.engine->pendingChanges().empty());
}

// Approve All pressed while a run goes on: its first commit is on its way when the run rewrites
// the second file. The second is not committed from the copy taken at the press: it stays staged
// in its new version, and the user is told.
TEST(AgentEngineOwnership, ApproveAllCommitsOnlyTheVersionsItShowed) {
    RunRig rig;
    rig.github.publish({"a.html", "b.html"});
    rig.acceptCommits("a.html", heldCommit());
    rig.acceptCommits("b.html");
    auto proceed = std::make_shared<bool>(false);
    ScriptedProvider::Step rewrite = callsStep({write("w3", "b.html", "B2")});
    rewrite.holdUntil = proceed;
    rig.model->steps = {callsStep({write("w1", "a.html", "A1"), write("w2", "b.html", "B1")}),
                        rewrite, answerStep("Both written.")};
    rig.engine->send("Write both");
    ASSERT_TRUE(test::spinUntil([&] { return rig.engine->pendingChanges().size() == 2; }));

    auto allDone = std::make_shared<std::optional<bool>>();
    detach([](std::shared_ptr<AgentEngine> engine,
              std::shared_ptr<std::optional<bool>> out) -> Task<void> {
        Task<bool> all = engine->approveAll();
        *out = co_await all;
    }(rig.engine, allDone));
    ASSERT_TRUE(test::spinUntil([&] { return rig.server.held() == 1; }));
    *proceed = true;
    ASSERT_TRUE(test::spinUntil([&] {
        return rig.engine->state() == AgentState::Done &&
               rig.engine->pendingChanges().back().newContent == "B2";
    }));
    rig.server.releaseHeld();
    ASSERT_TRUE(test::spinUntil([&] { return allDone->has_value(); }));

    EXPECT_FALSE(**allDone);
    ASSERT_EQ(rig.commits.size(), 1u);
    EXPECT_EQ(rig.commits[0].second["content"], base64Encode("A1"));
    ASSERT_EQ(rig.engine->pendingChanges().size(), 1u);
    EXPECT_EQ(rig.engine->pendingChanges().front().path, "b.html");
    EXPECT_EQ(rig.engine->pendingChanges().front().newContent, "B2");
    ASSERT_TRUE(rig.engine->lastError());
    EXPECT_NE(rig.engine->lastError()->find("b.html"), std::string::npos);
}

// Opening the conversation that is already open, from the saved-conversations list (which hands
// over the store's copy), while an answer streams: the partial answer stays on screen and on disk.
TEST(AgentEngineOwnership, ReopeningTheOpenConversationKeepsTheRunsAnswer) {
    RunRig rig;
    ScriptedProvider::Step streaming;
    streaming.texts = {"Half an answer"};
    streaming.hang = true;
    rig.model->steps = {streaming};
    rig.engine->send("Explain the site");
    ASSERT_TRUE(test::spinUntil([&] { return rig.engine->state() == AgentState::Streaming; }));
    ASSERT_TRUE(rig.engine->currentConversationID());
    ConversationRef listed = rig.conversations->conversation(*rig.engine->currentConversationID());
    ASSERT_TRUE(listed);

    rig.engine->loadConversation(*listed);

    ASSERT_EQ(rig.engine->transcript().size(), 2u);
    EXPECT_EQ(rig.engine->transcript().back().text, "Half an answer");
    ASSERT_EQ(rig.engine->context().size(), 3u);
    EXPECT_EQ(rig.engine->context().back().content, "Half an answer");
    rig.engine->saveBeforeQuit();
    ConversationStore reread(rig.dir / "conversations.json");
    ASSERT_TRUE(test::spinUntil([&] { return !reread.loading(); }));
    ConversationRef saved = reread.conversation(*rig.engine->currentConversationID());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->messages, rig.engine->transcript());
}

// The history is read after the first frame. Its arrival while a window send or a bridge run is
// still in its provider check neither stops that run nor opens the old conversation under it.
TEST(AgentEngineOwnership, TheHistoryArrivingLateInterruptsNothing) {
    for (const bool fromBridge : {false, true}) {
        SCOPED_TRACE(fromBridge ? "bridge run" : "window send");
        RunRig rig;
        ConversationRef old = rig.conversations->save(
            {}, {ChatMessage{.role = ChatRole::User, .text = "Yesterday"}}, rig.site.id, {});
        rig.preferences->setString(AgentEngine::kCurrentConversationKey, old->id.str());
        auto open = std::make_shared<bool>(false);
        std::shared_ptr<LLMProvider> model = rig.model;
        rig.engine->setProviderSource([open, model] { return heldProvider(open, model); });
        rig.model->steps = {answerStep("Fresh answer.")};

        auto accepted = std::make_shared<std::optional<bool>>();
        auto result = std::make_shared<std::optional<HeadlessResult>>();
        if (fromBridge) {
            detach([](std::shared_ptr<AgentEngine> engine,
                      std::shared_ptr<std::optional<HeadlessResult>> out) -> Task<void> {
                Task<HeadlessResult> run = engine->runHeadless("Check the site", false);
                *out = co_await run;
            }(rig.engine, result));
        } else {
            rig.engine->send("Check the site", {},
                             [accepted](bool taken) { *accepted = taken; });
        }
        rig.engine->restoreLastConversationIfNeeded();
        *open = true;
        ASSERT_TRUE(test::spinUntil([&] {
            return (fromBridge ? result->has_value() : accepted->has_value()) &&
                   AgentEngineTestPeer::runsWoundDown(*rig.engine);
        }));

        if (fromBridge) {
            EXPECT_TRUE((*result)->ok) << (*result)->error.value_or("");
            EXPECT_EQ((*result)->reply, "Fresh answer.");
        } else {
            EXPECT_TRUE(**accepted);
        }
        ASSERT_EQ(rig.engine->transcript().size(), 2u);
        EXPECT_EQ(rig.engine->transcript().front().text, "Check the site");
        EXPECT_EQ(rig.engine->transcript().back().text, "Fresh answer.");
        EXPECT_NE(rig.engine->currentConversationID(), old->id);
    }
}

// A window message sent while a bridge run waits for its turn is shown before the bridge's
// message; the bridge run, taking its turn first, carries it into the context in that order and
// answers both, and the window run then has nothing left to answer. The context used to take
// the bridge's message first, so what the model heard differed from what the user saw.
TEST(AgentEngineOwnership, MessagesJoinTheContextInTheOrderShown) {
    RunRig rig;
    ScriptedProvider::Step hanging;
    hanging.hang = true;
    rig.model->steps = {hanging, answerStep("Answered both.")};
    rig.engine->send("first from the window");
    ASSERT_TRUE(test::spinUntil([&] { return rig.model->requests.size() == 1; }));
    auto result = std::make_shared<std::optional<HeadlessResult>>();
    detach([](std::shared_ptr<AgentEngine> engine,
              std::shared_ptr<std::optional<HeadlessResult>> out) -> Task<void> {
        Task<HeadlessResult> run = engine->runHeadless("from a client", false);
        *out = co_await run;
    }(rig.engine, result));
    rig.sendAndSettle("second from the window");
    ASSERT_TRUE(test::spinUntil([&] { return result->has_value(); }));

    std::vector<std::string> shown;
    for (const ChatMessage& message : rig.engine->transcript()) {
        if (message.role == ChatRole::User) shown.push_back(message.text);
    }
    std::vector<std::string> heard;
    for (const LLMMessage& message : rig.engine->context()) {
        if (message.role == "user") heard.push_back(message.content.value_or(""));
    }
    EXPECT_EQ(heard, shown);
    EXPECT_EQ(shown, (std::vector<std::string>{"first from the window", "second from the window",
                                               "from a client"}));
    EXPECT_EQ((*result)->reply, "Answered both.");
    // No request ends with the model's own answer: each one has something to answer.
    EXPECT_EQ(rig.model->requests.size(), 2u);
    for (const test::ScriptedProvider::Request& request : rig.model->requests) {
        EXPECT_EQ(request.messages.back().role, "user");
    }
    test::expectEveryCallAnswered(rig.engine->context());
}

}  // namespace
}  // namespace qv
