/*
 * Tests runs started through runHeadless, the bridge's way into the engine: what the client gets
 * back, and what the run leaves in transcript, context, staged changes and commits. Most tests
 * script the model's steps and the fake repository first, run the prompt to its end, and compare
 * the result as a whole. Where a run has to overlap with a window run or be interrupted, the test
 * starts one side, waits until it is visibly under way, and then acts. Steps are used up in
 * request order, so a script has to list them in the order in which the runs ask.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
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

// Sets the reply and leaves the other fields at their defaults, so comparing with it also demands
// that no commit, staged change or error is reported.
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
    // The rows fix the order of the checks as well as their texts. With site, provider and token
    // all missing, the site is named; with provider and token missing, the provider is; the token
    // comes last.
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
        // Approval is requested in every case, and still the refusal comes back as plain reply
        // text, with nothing added to the transcript or to the system message in the context.
        EXPECT_EQ(test::runUntilDone(rig.engine->runHeadless(c.prompt, true)), refused(c.reply));
        EXPECT_TRUE(rig.engine->transcript().empty());
        EXPECT_EQ(rig.engine->context().size(), 1u);
        EXPECT_FALSE(rig.engine->lastError());
    }
}

// Scripts one turn that writes all the paths and a closing answer. The paths go into the JSON
// unescaped, so they must not contain quotes or backslashes. Accepting the commits is left to the
// caller, since some tests want none or a failing one.
void scriptWrites(RunRig& rig, std::vector<std::string> paths) {
    std::vector<LLMToolCall> writes;
    for (const std::string& path : paths) {
        writes.push_back(
            toolCall("w-" + path, "write_file", R"({"path":")" + path + R"(","content":"x"})"));
    }
    rig.github.publish(paths);
    rig.model->steps = {callsStep(writes), answerStep("Staged them.")};
}

// A bridge client sends turn after turn: its runs end without a save of their own, and the
// autosave writes the conversation once they pause, with every turn in it. A save at a run's end
// comes with the run's last message; the autosave comes its delay after the last change, however
// slowly the runs went.
TEST(AgentEngineHeadless, RunsAreSavedByTheAutosaveOnceTurnsPause) {
    RunRig rig;
    std::int64_t lastChange = g_get_monotonic_time();
    std::vector<std::int64_t> savedAfter;
    // Each transcript change restarts the clock, so the times below are measured from the latest
    // change and not from the start of a run.
    rig.engine->signalChanged().connect([&](AgentEngine::Property p) {
        if (p == AgentEngine::Property::Transcript) lastChange = g_get_monotonic_time();
    });
    rig.conversations->signalChanged().connect(
        [&] { savedAfter.push_back(g_get_monotonic_time() - lastChange); });
    rig.model->steps = {answerStep("One."), answerStep("Two.")};

    EXPECT_TRUE(test::runUntilDone(rig.engine->runHeadless("First", false)).ok);
    EXPECT_TRUE(test::runUntilDone(rig.engine->runHeadless("Second", false)).ok);
    ASSERT_EQ(rig.engine->transcript().size(), 4u);

    // There may be no current conversation id until the first save, hence the null case. Four
    // messages are two prompts and two answers, so a save of the first turn alone does not end the
    // wait.
    ASSERT_TRUE(test::waitFor(
        [&] {
            ConversationRef saved =
                rig.engine->currentConversationID()
                    ? rig.conversations->conversation(*rig.engine->currentConversationID())
                    : nullptr;
            return saved && saved->messages.size() == 4u;
        },
        "the autosave of both turns"));
    ASSERT_FALSE(savedAfter.empty());
    const std::int64_t autosaveDelay = std::chrono::microseconds(RunRig::kAutosaveDelay).count();
    // Both sides are in microseconds. A save made at a run's end would follow the last message
    // almost at once and fall below the bound; half the delay leaves room for timing differences.
    for (std::int64_t after : savedAfter) EXPECT_GE(after, autosaveDelay / 2);
    ConversationRef saved = rig.conversations->conversation(*rig.engine->currentConversationID());
    EXPECT_EQ(saved->messages, rig.engine->transcript());
}

TEST(AgentEngineHeadless, ApprovesWhatTheRunStaged) {
    RunRig rig;
    scriptWrites(rig, {"a.html", "b.html"});
    rig.acceptCommits("a.html");
    rig.acceptCommits("b.html");
    // The spaces and the line break around the prompt are there for the trimming checks below.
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
    // Same script as with approval, but no commit is set up, as none is expected. The committed
    // count stays at its default in the expected result.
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
    // The middle commit of three is refused. The third still goes through, so the result is two
    // committed and one left staged, which shows that one failure does not end the approval.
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
    // Built from the same failure as the scripted one, so the test follows the wording of the
    // error instead of repeating it.
    std::string description = LLMFailure(LLMError::http(401, "bad key")).message();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, description);
    EXPECT_EQ(result.reply, "I hit an error talking to the model: " + description);

    // With auto-commit the run itself makes the commit, so the approval step finds nothing left.
    // The result says 0 committed although the server received one: the count covers approval
    // alone.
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
    // The delay keeps the window run inside its first request while the headless run is started
    // behind it.
    slowWindow.delay = std::chrono::milliseconds(150);
    rig.model->steps = {slowWindow, answerStep("Window done."), answerStep("Headless done.")};
    rig.engine->send("From the window");
    // Waits for the window run's request, so that it is certain to be the run that holds the
    // context.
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
    // Four messages, against six in the request: the system message, the tool call and its result
    // are not shown in the transcript, and the headless answer comes on top.
    EXPECT_EQ(rig.engine->transcript().size(), 4u);
}

// Stop in the window, or a new chat, during a run the bridge started: the run ends once, its
// client gets the stopped result, and the next request's context is one the backends accept.
TEST(AgentEngineHeadless, StopOrNewChatEndsARunningHeadlessRunOnce) {
    enum class Interruption { Stop, NewChat };
    struct Case {
        const char* name;
        Interruption interruption;
        bool duringTool;  // else while the reply streams
    } cases[] = {
        {"stop during a tool", Interruption::Stop, true},
        {"stop while streaming", Interruption::Stop, false},
        {"new chat during a tool", Interruption::NewChat, true},
        {"new chat while streaming", Interruption::NewChat, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunRig rig;
        rig.github.addFile("slow.html", "x");
        // The read is answered only after two seconds, which leaves time to interrupt it.
        rig.github.override("slow.html", [] {
            test::FakeResponse slow = test::FakeResponse::json(404, R"({"message":"Not Found"})");
            slow.delay = std::chrono::milliseconds(2000);
            return slow;
        }());
        rig.github.publish();
        // Three calls put the interruption in the middle of a batch: c1 is dealt with, c2 is
        // waiting on the slow file, and c3 has not begun.
        ScriptedProvider::Step first = callsStep(
            {toolCall("c1", "nope_tool"), toolCall("c2", "read_file", R"({"path":"slow.html"})"),
             toolCall("c3", "nope_tool", R"({"y":2})")});
        if (!c.duringTool) {
            first = ScriptedProvider::Step();
            first.texts = {"Half an ans"};
            first.hang = true;
        }
        rig.model->steps = {first, answerStep("Next answer.")};

        std::optional<HeadlessResult> result;
        detach(test::detail::capture(rig.engine->runHeadless("Go", true), &result));
        // Two live tool events mean that c2 has started, so the interruption falls within its
        // read.
        ASSERT_TRUE(test::spinUntil([&] {
            return c.duringTool ? rig.engine->liveToolEvents().size() == 2
                                : rig.engine->state() == AgentState::Streaming;
        }));
        if (c.interruption == Interruption::Stop) {
            rig.engine->cancelGeneration();
        } else {
            rig.engine->newChat();
        }
        ASSERT_TRUE(test::spinUntil([&] { return result.has_value(); }));

        HeadlessResult stopped;
        stopped.ok = false;
        // The reply keeps whatever text had been streamed. During a tool there is none, so
        // "Stopped." takes its place; the error is "Stopped." either way.
        stopped.reply = c.duringTool ? "Stopped." : "Half an ans";
        stopped.error = "Stopped.";
        EXPECT_EQ(*result, stopped);
        // The run winds down without publishing anything more.
        ASSERT_TRUE(test::waitFor([&] { return AgentEngineTestPeer::runsWoundDown(*rig.engine); },
                                  "the stopped run to wind down"));
        // Still one request, so the run did not go back to the model after it was interrupted.
        EXPECT_EQ(rig.model->requests.size(), 1u);
        EXPECT_FALSE(rig.engine->lastError());
        const std::vector<ChatMessage>& transcript = rig.engine->transcript();
        // Stop keeps the prompt and the reply. "Stopped." appears once if it is the reply itself,
        // and not at all where the partial text stands.
        if (c.interruption == Interruption::Stop) {
            EXPECT_EQ(rig.engine->state(), AgentState::Done);
            ASSERT_EQ(transcript.size(), 2u);
            EXPECT_EQ(transcript.back().text, stopped.reply);
            EXPECT_EQ(std::count_if(transcript.begin(), transcript.end(),
                                    [](const ChatMessage& m) { return m.text == "Stopped."; }),
                      c.duringTool ? 1 : 0);
        } else {
            EXPECT_EQ(rig.engine->state(), AgentState::Idle);
            EXPECT_TRUE(transcript.empty());
        }

        rig.sendAndWait("Continue");
        EXPECT_EQ(rig.engine->transcript().back().text, "Next answer.");
        ASSERT_EQ(rig.model->requests.size(), 2u);
        const std::vector<LLMMessage>& next = rig.model->requests[1].messages;
        // After a stop during the tool, c1, c2 and c3 all need results here, including the one
        // that had not begun.
        test::expectEveryCallAnswered(next);
        if (c.interruption == Interruption::NewChat) {
            EXPECT_EQ(test::roles(next), (std::vector<std::string>{"system", "user"}));
        }
        EXPECT_EQ(next.back().content, "Continue");
    }
}

}  // namespace
}  // namespace qv
