#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/AgentEngine.h"
#include "Engine/RunRig.h"

namespace qv {
namespace {

using test::answerStep;
using test::callsStep;
using test::RunRig;
using test::ScriptedProvider;
using test::toolCall;

HeadlessResult refused(std::string reply) {
    HeadlessResult r;
    r.reply = std::move(reply);
    return r;
}

TEST(AgentEngineHeadless, RefusalsChangeNothing) {
    struct Case {
        const char* label;
        std::string prompt;
        bool site;
        bool token;
        bool provider;
        std::string reply;
    };
    const Case cases[] = {
        {"blank prompt", " \n\t", true, true, true, "Empty prompt."},
        {"no site wins", "Go", false, false, false, "No active workspace. Add a site first."},
        {"no provider", "Go", true, false, false, "No AI provider configured (need an API key)."},
        {"no token", "Go", true, false, true, "No GitHub token configured."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RunRig rig(c.site, c.token);
        if (!c.provider) {
            rig.engine->setProviderSource([] { return test::provide(nullptr); });
        }
        EXPECT_EQ(test::runUntilDone(rig.engine->runHeadless(c.prompt, true)), refused(c.reply));
        EXPECT_TRUE(rig.engine->transcript().empty());
        EXPECT_EQ(rig.engine->context().size(), 1u);
        EXPECT_FALSE(rig.engine->lastError());
    }
}

void scriptWrites(RunRig& rig, std::vector<std::string> paths) {
    std::vector<LLMToolCall> writes;
    for (const std::string& path : paths) {
        writes.push_back(
            toolCall("w-" + path, "write_file", R"({"path":")" + path + R"(","content":"x"})"));
    }
    rig.github.publish(paths);
    rig.model->steps = {callsStep(writes), answerStep("Staged them.")};
}

TEST(AgentEngineHeadless, ApprovesWhatTheRunStaged) {
    RunRig rig;
    scriptWrites(rig, {"a.html", "b.html"});
    rig.acceptCommits("a.html");
    rig.acceptCommits("b.html");
    HeadlessResult result = test::runUntilDone(rig.engine->runHeadless("  Add pages \n", true));

    HeadlessResult expected;
    expected.ok = true;
    expected.reply = "Staged them.";
    expected.committed = 2;
    expected.staged = 0;
    EXPECT_EQ(result, expected);
    EXPECT_EQ(rig.commits.size(), 2u);
    // The prompt joins transcript and context trimmed, like any exchange.
    EXPECT_EQ(rig.engine->transcript().front().text, "Add pages");
    EXPECT_EQ(rig.model->requests[0].messages.back().content, "Add pages");
    EXPECT_EQ(rig.engine->state(), AgentState::Done);
}

TEST(AgentEngineHeadless, WithoutApprovalTheChangesStayStaged) {
    RunRig rig;
    scriptWrites(rig, {"a.html"});
    HeadlessResult result = test::runUntilDone(rig.engine->runHeadless("Add a page", false));
    HeadlessResult expected;
    expected.ok = true;
    expected.reply = "Staged them.";
    expected.staged = 1;
    EXPECT_EQ(result, expected);
    EXPECT_TRUE(rig.commits.empty());
}

TEST(AgentEngineHeadless, CountsTheCommitsActuallyMade) {
    RunRig rig;
    scriptWrites(rig, {"a.html", "b.html", "c.html"});
    rig.acceptCommits("a.html");
    rig.acceptCommits("b.html", test::FakeResponse::json(409, R"({"message":"conflict"})"));
    rig.acceptCommits("c.html");
    HeadlessResult result = test::runUntilDone(rig.engine->runHeadless("Add pages", true));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.committed, 2);
    EXPECT_EQ(result.staged, 1);
    EXPECT_EQ(result.error, rig.engine->lastError());
    ASSERT_TRUE(result.error);
    EXPECT_TRUE(result.error->starts_with("GitHub error 409")) << *result.error;
}

TEST(AgentEngineHeadless, ModelErrorIsReportedAndAutoCommitsAreNotCounted) {
    RunRig rig;
    ScriptedProvider::Step failing;
    failing.failure = LLMFailure(LLMError::http(401, "bad key"));
    rig.model->steps = {failing};
    HeadlessResult result = test::runUntilDone(rig.engine->runHeadless("Go", true));
    std::string description = LLMFailure(LLMError::http(401, "bad key")).message();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, description);
    EXPECT_EQ(result.reply, "I hit an error talking to the model: " + description);

    RunRig autoRig;
    autoRig.settings->setAutoCommit(true);
    scriptWrites(autoRig, {"a.html"});
    autoRig.acceptCommits("a.html");
    HeadlessResult committedByLoop = test::runUntilDone(autoRig.engine->runHeadless("Go", true));
    EXPECT_TRUE(committedByLoop.ok);
    EXPECT_EQ(committedByLoop.committed, 0);
    EXPECT_EQ(committedByLoop.staged, 0);
    EXPECT_EQ(autoRig.commits.size(), 1u);
}

TEST(AgentEngineHeadless, WaitsForAWindowRunInsteadOfInterleaving) {
    RunRig rig;
    ScriptedProvider::Step slowWindow = callsStep({toolCall("c1", "nope_tool")});
    slowWindow.delay = std::chrono::milliseconds(150);
    rig.model->steps = {slowWindow, answerStep("Window done."), answerStep("Headless done.")};
    rig.engine->send("From the window");
    ASSERT_TRUE(test::spinUntil([&] { return rig.model->requests.size() == 1; }));

    HeadlessResult result = test::runUntilDone(rig.engine->runHeadless("From outside", false));
    EXPECT_EQ(result.reply, "Headless done.");
    ASSERT_EQ(rig.model->requests.size(), 3u);
    // The headless turn joined only after the window run's answer.
    const auto& messages = rig.model->requests[2].messages;
    test::expectEveryCallAnswered(messages);
    EXPECT_EQ(test::roles(messages), (std::vector<std::string>{"system", "user", "assistant",
                                                               "tool", "assistant", "user"}));
    EXPECT_EQ(messages[4].content, "Window done.");
    EXPECT_EQ(messages[5].content, "From outside");
    EXPECT_EQ(rig.engine->transcript().size(), 4u);
}

}  // namespace
}  // namespace qv
