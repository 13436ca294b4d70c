/*
 * Drives AgentEngine step by step without sending a message: AgentEngineTestPeer sets private
 * state and calls internal steps, and the public getters show the result. Each case builds its own
 * EngineRig, which supplies the site, settings, keychain, server and a clock moved by hand. The
 * tests follow a turn from the system prompt through throttled streaming and reasoning to the
 * message left by an interrupted run, then cover reset, cost, GitHub token choice and the tool
 * catalog. A stream has to be begun before text or reasoning is appended, and the state set before
 * a step that depends on it.
 */
#include "Engine/AgentEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/EngineTestKit.h"
#include "Engine/SystemPrompt.h"

namespace qv {
namespace {

using Peer = AgentEngineTestPeer;
using test::EngineRig;

ToolEvent event(std::string name) {
    ToolEvent e;
    e.name = std::move(name);
    // Copied from e.name and not from the parameter, which has been moved from by now.
    e.summary = e.name;
    e.status = ToolEvent::Status::Success;
    return e;
}

TEST(AgentEngine, StartsIdleWithTheSystemPromptOfTheActiveSite) {
    EngineRig rig;
    AgentEngine& engine = *rig.engine;
    EXPECT_EQ(engine.state(), AgentState::Idle);
    EXPECT_TRUE(engine.transcript().empty());
    EXPECT_EQ(engine.sessionCostUSD(), 0);
    // Before any message is sent, the context holds just the system prompt.
    ASSERT_EQ(engine.context().size(), 1u);
    LLMMessage system;
    system.role = "system";
    // Built by the same function the engine is measured against, so this pins which site is used
    // and leaves the wording free to change.
    system.content = SystemPrompt::build(&rig.site);
    EXPECT_EQ(engine.context()[0], system);

    // A change of site reaches the prompt only at the next reset.
    SiteWorkspace other = rig.site;
    other.id = Uuid::generate();
    other.name = "Other";
    rig.settings->setWorkspaces({rig.site, other});
    rig.settings->setActiveWorkspaceID(other.id);
    EXPECT_EQ(engine.context()[0], system);
    engine.newChat();
    EXPECT_EQ(engine.context()[0].content, SystemPrompt::build(&other));
}

TEST(AgentEngine, StreamsPublishAtMostEvery33Milliseconds) {
    EngineRig rig;
    AgentEngine& engine = *rig.engine;
    // The first published text must move the run from Thinking to Streaming, so it starts in the
    // earlier state.
    Peer::setState(engine, AgentState::Thinking);
    Peer::beginStream(engine);

    engine.appendStreamText("He");  // the first text of a turn is published at once
    EXPECT_EQ(engine.liveAssistantText(), "He");
    EXPECT_EQ(engine.state(), AgentState::Streaming);

    // The clock counts microseconds, so this is 20 ms after "He" was published. Each append passes
    // the whole text so far and not just the new part. The withheld "Hell" waits in the buffer
    // while the live text stays "He".
    rig.clock += 20'000;
    engine.appendStreamText("Hell");
    EXPECT_EQ(engine.liveAssistantText(), "He");
    EXPECT_EQ(Peer::streamBuffer(engine), "Hell");

    rig.clock += 13'000;  // exactly 33 ms after the last publication: still too early
    engine.appendStreamText("Hello");
    EXPECT_EQ(engine.liveAssistantText(), "He");

    // Now 20,000 + 13,000 + 1 = 33,001 microseconds have passed since "He". The interval must be
    // exceeded, not just reached, and the newest text goes out whole, skipping "Hell" and "Hello".
    rig.clock += 1;
    engine.appendStreamText("Hello w");
    EXPECT_EQ(engine.liveAssistantText(), "Hello w");

    // A clock set back publishes nothing until it passes the stored time again.
    rig.clock -= 10'000'000;
    engine.appendStreamText("Hello wo");
    EXPECT_EQ(engine.liveAssistantText(), "Hello w");

    // Ending the stream ignores the interval: the clock is still about ten seconds behind the last
    // publication, yet "Hello wo" comes out. It also empties the buffer but leaves the state for a
    // later step to change.
    Peer::endStream(engine);  // the end of the turn always publishes the newest text
    EXPECT_EQ(engine.liveAssistantText(), "Hello wo");
    EXPECT_EQ(Peer::streamBuffer(engine), "");
    EXPECT_EQ(engine.state(), AgentState::Streaming);
}

TEST(AgentEngine, ReasoningMovesOnlyQuietRunsToThinking) {
    struct Case {
        AgentState before;
        bool answerPublished;
        AgentState after;
    };
    // Reasoning pulls a run back to Thinking from RunningTool or AwaitingApproval, but not once
    // answer text has been published in this stream. Streaming, Idle and Done stay as they are.
    const Case cases[] = {
        {AgentState::RunningTool, false, AgentState::Thinking},
        {AgentState::Thinking, false, AgentState::Thinking},
        {AgentState::AwaitingApproval, false, AgentState::Thinking},
        {AgentState::RunningTool, true, AgentState::RunningTool},
        {AgentState::Streaming, false, AgentState::Streaming},
        {AgentState::Idle, false, AgentState::Idle},
        {AgentState::Done, false, AgentState::Done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.before)) + (c.answerPublished ? " with text" : ""));
        EngineRig rig;
        AgentEngine& engine = *rig.engine;
        Peer::beginStream(engine);
        if (c.answerPublished) {
            engine.appendStreamText("answer");
        }
        // Set after the answer text, since publishing text can itself change the state and would
        // overwrite the one under test.
        Peer::setState(engine, c.before);
        engine.appendStreamReasoning("hmm");
        // The reasoning shows at once in every row, even where answer text was published just
        // before with the clock standing still.
        EXPECT_EQ(engine.liveReasoningText(), "hmm");
        EXPECT_EQ(engine.state(), c.after);
    }
}

TEST(AgentEngine, StoredReasoningPrefersTheReply) {
    EngineRig rig;
    AgentEngine& engine = *rig.engine;
    Peer::beginStream(engine);
    LLMResponse response;
    // With neither live reasoning nor any in the reply, the result is no value and not an empty
    // string.
    EXPECT_EQ(Peer::storedReasoning(engine, response), std::nullopt);

    engine.appendStreamReasoning("  live thoughts \n");
    // A reply holding only whitespace counts as having no reasoning, so the live text is used,
    // trimmed at both ends.
    response.reasoning = " \n ";
    EXPECT_EQ(Peer::storedReasoning(engine, response), "live thoughts");
    response.reasoning = "\treply thoughts ";
    EXPECT_EQ(Peer::storedReasoning(engine, response), "reply thoughts");
}

TEST(AgentEngine, FinalizingAnInterruptedRun) {
    struct Case {
        const char* name;
        std::string answer;
        std::string reasoning;
        std::vector<ToolEvent> events;
        // Used as the message text only when the run left neither answer nor reasoning. Tool
        // events alone do not displace it.
        std::optional<std::string> notice;
        bool pending;
        // Expected.
        std::optional<std::string> messageText;
        std::optional<std::string> messageReasoning;
        // "Stopped." is an ordinary ending and leaves no error, while the other notice in the
        // table is also stored as the last error.
        std::optional<std::string> lastError;
        AgentState state;
    };
    const std::vector<ToolEvent> two = {event("read_file"), event("list_files")};
    // For the expected text, no value means that no message is added, while "" means a message
    // with empty text that still carries tool events or reasoning. So two tools without a notice
    // leave a message, and nothing at all without a notice leaves none.
    const Case cases[] = {
        {"stopped before anything",
         "",
         "",
         {},
         "Stopped.",
         false,
         "Stopped.",
         {},
         {},
         AgentState::Done},
        {"stopped with changes pending",
         "",
         "",
         {},
         "Stopped.",
         true,
         "Stopped.",
         {},
         {},
         AgentState::AwaitingApproval},
        {"stopped after two tools",
         "",
         "",
         two,
         "Stopped.",
         false,
         "Stopped.",
         {},
         {},
         AgentState::Done},
        {"partial answer",
         "  Half an answer \n",
         "",
         two,
         "Stopped.",
         false,
         "Half an answer",
         {},
         {},
         AgentState::Done},
        {"reasoning only",
         "",
         " thinking ",
         {},
         "Stopped.",
         false,
         "",
         "thinking",
         {},
         AgentState::Done},
        {"tools without a notice", "", "", two, std::nullopt, false, "", {}, {}, AgentState::Done},
        {"nothing without a notice",
         "",
         "",
         {},
         std::nullopt,
         false,
         std::nullopt,
         {},
         {},
         AgentState::Done},
        {"error notice",
         "",
         "",
         {},
         "The model went away.",
         false,
         "The model went away.",
         {},
         "The model went away.",
         AgentState::Done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        AgentEngine& engine = *rig.engine;
        // Finalizing acts only on a busy run, so each row needs a busy state first.
        Peer::setState(engine, AgentState::Streaming);
        if (c.pending) {
            // One pending change is enough to make the run end in AwaitingApproval instead of
            // Done.
            Peer::setPendingChanges(engine, {PendingChange{}});
        }
        Peer::setLiveToolEvents(engine, c.events);
        Peer::beginStream(engine);
        if (!c.answer.empty()) engine.appendStreamText(c.answer);
        if (!c.reasoning.empty()) engine.appendStreamReasoning(c.reasoning);

        Peer::finalizeInterruptedRun(engine, c.notice);

        if (c.messageText) {
            // Asserted and not merely expected, because the next line indexes the transcript.
            ASSERT_EQ(engine.transcript().size(), 1u);
            const ChatMessage& m = engine.transcript()[0];
            EXPECT_EQ(m.role, ChatRole::Assistant);
            EXPECT_EQ(m.text, *c.messageText);
            EXPECT_EQ(m.reasoning, c.messageReasoning);
            EXPECT_EQ(m.toolEvents, c.events);
            EXPECT_TRUE(m.attachments.empty());
        } else {
            EXPECT_TRUE(engine.transcript().empty());
        }
        EXPECT_EQ(engine.lastError(), c.lastError);
        EXPECT_EQ(engine.state(), c.state);
        // The live fields must be emptied once their content is in the transcript, or the same
        // turn would show twice.
        EXPECT_TRUE(engine.liveToolEvents().empty());
        EXPECT_EQ(engine.liveAssistantText(), "");
        EXPECT_EQ(engine.liveReasoningText(), "");
    }
}

TEST(AgentEngine, FinalizingWhileNotBusyChangesNothing) {
    EngineRig rig;
    AgentEngine& engine = *rig.engine;
    // AwaitingApproval does not count as busy, so even a leftover tool event stays where it is and
    // no notice is written.
    Peer::setState(engine, AgentState::AwaitingApproval);
    Peer::setLiveToolEvents(engine, {event("write_file")});
    Peer::finalizeInterruptedRun(engine, "Stopped.");
    EXPECT_TRUE(engine.transcript().empty());
    EXPECT_EQ(engine.state(), AgentState::AwaitingApproval);
    EXPECT_EQ(engine.liveToolEvents().size(), 1u);
}

TEST(AgentEngine, NewChatResetsAllButCostAndPrefilledPrompt) {
    EngineRig rig;
    AgentEngine& engine = *rig.engine;
    Peer::accumulateCost(engine, TokenUsage{10'000, 2'000}, "anthropic");
    engine.setPrefilledPrompt("Fix the footer");
    Cancellable run;
    // Registers the run with the engine, so that the reset has something to cancel. The test keeps
    // its own handle to see the cancellation.
    Peer::startRun(engine, run);
    Peer::setState(engine, AgentState::Streaming);
    Peer::setPendingChanges(engine, {PendingChange{}});
    Peer::beginStream(engine);
    // Unlike finalizing, a reset discards the partial answer: the transcript below is empty.
    engine.appendStreamText("partial");

    engine.newChat();

    EXPECT_TRUE(run.isCancelled());
    EXPECT_TRUE(engine.transcript().empty());
    EXPECT_TRUE(engine.pendingChanges().empty());
    EXPECT_TRUE(engine.liveToolEvents().empty());
    EXPECT_EQ(engine.state(), AgentState::Idle);
    EXPECT_EQ(engine.lastError(), std::nullopt);
    EXPECT_EQ(engine.lastCommitNote(), std::nullopt);
    EXPECT_EQ(engine.currentConversationID(), std::nullopt);
    EXPECT_EQ(engine.liveAssistantText(), "");
    // The system prompt is put back, so the context is never left empty by a reset.
    EXPECT_EQ(engine.context().size(), 1u);
    EXPECT_DOUBLE_EQ(engine.sessionCostUSD(), 0.06);
    EXPECT_EQ(engine.prefilledPrompt(), "Fix the footer");
}

TEST(AgentEngine, SessionCostAccumulates) {
    EngineRig rig;
    AgentEngine& engine = *rig.engine;
    int published = 0;
    engine.signalChanged().connect([&published](AgentEngine::Property p) {
        // Adds 1 for a cost notification and 0 for any other property.
        published += p == AgentEngine::Property::SessionCostUSD;
    });
    Peer::accumulateCost(engine, TokenUsage{10'000, 2'000}, "anthropic");
    EXPECT_DOUBLE_EQ(engine.sessionCostUSD(), 0.06);
    // Adds 1.37 to the 0.06 already there, giving 1.43. Both the provider name and the token
    // counts decide the amount.
    Peer::accumulateCost(engine, TokenUsage{1'000'000, 1'000'000}, "deepseek");
    EXPECT_DOUBLE_EQ(engine.sessionCostUSD(), 1.43);
    // A free provider still publishes; a reply without usage does not.
    Peer::accumulateCost(engine, TokenUsage{5'000, 5'000}, "copilot");
    Peer::accumulateCost(engine, std::nullopt, "openai");
    EXPECT_DOUBLE_EQ(engine.sessionCostUSD(), 1.43);
    // One each for anthropic, deepseek and copilot. The openai call carried no usage.
    EXPECT_EQ(published, 3);
}

TEST(AgentEngine, GitHubClientNeedsAToken) {
    EngineRig withToken;
    ASSERT_TRUE(Peer::gitHub(*withToken.engine));
    EXPECT_EQ(Peer::gitHub(*withToken.engine)->baseURL(), withToken.server.url());
    EXPECT_EQ(Peer::gitHub(*withToken.engine)->token(), "test-token");
    EngineRig withoutToken(/*withSite=*/true, /*withToken=*/false);
    EXPECT_FALSE(Peer::gitHub(*withoutToken.engine));

    // A site with its own account uses that account's token, else the default one.
    EngineRig account;
    SiteWorkspace site = account.site;
    site.githubCredentialID = Uuid::generate();
    // The site keeps its id, so it stays the active one while gaining an account.
    account.settings->setWorkspaces({site});
    // No token is stored for that account yet, so the default one is still used.
    EXPECT_EQ(Peer::gitHub(*account.engine)->token(), "test-token");
    account.keychain->set("account-token", Keychain::githubTokenKey(site.githubCredentialID));
    // The same engine picks up the new token on the next call, without a reset.
    EXPECT_EQ(Peer::gitHub(*account.engine)->token(), "account-token");
}

TEST(AgentEngine, ToolLabelsAndSpecsComeFromTheCatalog) {
    LLMToolCall call;
    call.name = "browser_type";
    call.argumentsJSON = R"({"selector":"#q","text":"secret"})";
    // The label names the selector but leaves out the typed text, which may be private.
    EXPECT_EQ(AgentEngine::summary(call), "Type into #q");
    // Adding or removing a tool in the catalog means changing this count.
    EXPECT_EQ(AgentEngine::toolSpecs().size(), 10u);
}

}  // namespace
}  // namespace qv
