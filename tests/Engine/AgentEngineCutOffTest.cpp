/*
 * Tests how a run of the engine ends when something cuts across it, and what the conversation and
 * the model's next request hold afterwards. Each test drives a fresh rig with a scripted model and
 * a fake server, waits until the engine is seen at the wanted point, interrupts it or sends more,
 * and waits for the runs to wind down before checking. The first test crosses every cut with every
 * await point. The other two cover a message that waits behind a bridge run, and two writes of one
 * path under auto-commit.
 */
#include <gtest/gtest.h>

#include <chrono>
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

// Shared by the routes and the arrival check, which compares whole paths, so both have to build on
// the same prefix. With an empty path it ends in the slash and stands for the root listing.
constexpr const char* kCutOffContents = "/repos/acme/site/contents/";

enum class CutBy { Stop, NewChat, OpenConversation };
// Places where a run waits on something outside itself. A new value needs a script in scriptUpTo,
// a name in pointName and an entry in the test's points array, which is written out by hand.
enum class CutPoint {
    ModelStream,
    ListRead,
    FileRead,
    SearchRead,
    WriteRead,
    BudgetFinish,
    AutoCommit
};

// Feeds the trace message of a failing case. The empty string after the switch serves a value that
// matches no enumerator.
const char* cutName(CutBy cut) {
    switch (cut) {
        case CutBy::Stop:
            return "Stop";
        case CutBy::NewChat:
            return "New Chat";
        case CutBy::OpenConversation:
            return "open a saved conversation";
    }
    return "";
}

const char* pointName(CutPoint point) {
    switch (point) {
        case CutPoint::ModelStream:
            return "the model's stream";
        case CutPoint::ListRead:
            return "list_files's read";
        case CutPoint::FileRead:
            return "read_file's read";
        case CutPoint::SearchRead:
            return "search_files's read";
        case CutPoint::WriteRead:
            return "write_file's read of the current file";
        case CutPoint::BudgetFinish:
            return "the budget finish";
        case CutPoint::AutoCommit:
            return "the auto-commit";
    }
    return "";
}

// A response marked as held, so that the read it answers is still pending when the test cuts the
// run.
test::FakeResponse heldReply() {
    test::FakeResponse response;
    response.held = true;
    return response;
}

// Searches the whole request log for an exact method and path. Requests stay in the log, so the
// answer remains true once the read has been sent, which suits a polled condition.
bool requestedFrom(const RunRig& rig, const std::string& method, const std::string& path) {
    for (const test::FakeRequest& request : rig.server.requests()) {
        if (request.method == method && request.path == path) return true;
    }
    return false;
}

// Scripts a run that comes to `point` and stays there until it is cut off; returns what shows
// that it has arrived.
std::function<bool()> scriptUpTo(RunRig& rig, CutPoint point) {
    auto model = rig.model;
    switch (point) {
        case CutPoint::ModelStream: {
            // The stream gives half a sentence and then hangs. The fragment is distinctive on
            // purpose: mentionsTheCutOffRun looks for it later.
            ScriptedProvider::Step streaming;
            streaming.texts = {"Half an ans"};
            streaming.hang = true;
            model->steps = {streaming};
            // The returned condition refers to the rig instead of copying it, so it must not be
            // called after the rig is gone.
            return [&rig] { return rig.engine->state() == AgentState::Streaming; };
        }
        case CutPoint::ListRead:
        case CutPoint::FileRead:
        case CutPoint::SearchRead:
        case CutPoint::WriteRead: {
            // The path is what the tool is expected to read, not always what it is given. The
            // search call names no path and is expected to list the root, hence the empty string.
            // Reading and writing share page.html.
            std::string path = point == CutPoint::ListRead     ? "docs"
                               : point == CutPoint::SearchRead ? ""
                                                               : "page.html";
            // The held route is in place before the run starts, because scriptUpTo is called ahead
            // of the prompt.
            rig.server.route("GET", kCutOffContents + path,
                             [](const test::FakeRequest&) { return heldReply(); });
            // write_file is here among the reads because it fetches the current file before
            // staging. Its content says "cut off", so a leaked change or call can be recognised by
            // that text.
            LLMToolCall call = point == CutPoint::ListRead
                                   ? toolCall("c1", "list_files", R"({"path":"docs"})")
                               : point == CutPoint::FileRead
                                   ? toolCall("c1", "read_file", R"({"path":"page.html"})")
                               : point == CutPoint::SearchRead
                                   ? toolCall("c1", "search_files", R"({"query":"page"})")
                                   : toolCall("c1", "write_file",
                                              R"({"path":"page.html","content":"<p>cut off</p>"})");
            // An unknown tool goes before the call that waits. The cut then falls in the middle of
            // a batch, with one call already dealt with and another open, which is the harder case
            // for keeping calls and results paired.
            model->steps = {callsStep({toolCall("c0", "nope_tool"), call})};
            return [&rig, path] { return requestedFrom(rig, "GET", kCutOffContents + path); };
        }
        case CutPoint::BudgetFinish: {
            // Five calls to the same unknown tool, with ids r0 to r4 and otherwise identical, make
            // the engine stop offering more work and ask for a closing summary.
            std::vector<LLMToolCall> repeated;
            for (int i = 0; i < 5; ++i) {
                repeated.push_back(toolCall("r" + std::to_string(i), "nope_tool"));
            }
            ScriptedProvider::Step finish;
            finish.texts = {"Summary so f"};
            finish.hang = true;
            model->steps = {callsStep(repeated), finish};
            // The second request is the sign of arrival: the first brought the repeated calls, the
            // second asks for the summary, whose stream then hangs.
            return [model] { return model->requests.size() == 2; };
        }
        // Here the run must get past the write and into the commit, so the file's reads are
        // answered normally and the commit's reply is the slow part.
        case CutPoint::AutoCommit: {
            rig.settings->setAutoCommit(true);
            rig.github.publish({"new.html"});
            test::FakeResponse slowCommit = test::commitAnswer("c0ffee");
            // Long enough to be cut off while on its way; nothing waits for the time itself.
            slowCommit.delay = std::chrono::milliseconds(1500);
            rig.acceptCommits("new.html", slowCommit);
            model->steps = {
                callsStep({toolCall("w1", "write_file", R"({"path":"new.html","content":"hi"})")}),
                answerStep("Committed.")};
            // The commit is recorded when the server receives it, ahead of its delayed reply, so
            // this turns true while the engine is still waiting.
            return [&rig] { return rig.commits.size() == 1; };
        }
    }
    // A condition that is never met, so a point without a script fails the wait for arrival
    // instead of passing unnoticed.
    return [] { return false; };
}

// The fragments come from two sources: texts planted by scriptUpTo and notes the engine writes
// itself. Changing a planted text there means changing it here too, or the check passes without
// looking for anything real.
bool mentionsTheCutOffRun(const std::string& text) {
    return text.find("The run paused") != std::string::npos ||
           text.find("Half an ans") != std::string::npos ||
           text.find("Summary so f") != std::string::npos ||
           text.find("Not executed") != std::string::npos ||
           text.find("cut off") != std::string::npos ||
           text.find("I hit an error") != std::string::npos;
}

// New Chat, opening a saved conversation and Stop at each await point of a run, started from
// the window or by the bridge: what is open next holds nothing of the cut-off run. No staged
// change, message, pause note, tool result or save of it lands there, and the next request's
// context is only what that conversation holds.
TEST(AgentEngineCutOff, NothingOfACutOffRunLandsInWhatIsOpenNext) {
    const CutBy cuts[] = {CutBy::Stop, CutBy::NewChat, CutBy::OpenConversation};
    const CutPoint points[] = {CutPoint::ModelStream, CutPoint::ListRead,  CutPoint::FileRead,
                               CutPoint::SearchRead,  CutPoint::WriteRead, CutPoint::BudgetFinish,
                               CutPoint::AutoCommit};
    // Two kinds of run, seven points and three cuts give 42 cases, each with its own rig so that
    // no state carries over.
    for (bool bridge : {false, true}) {
        for (CutPoint point : points) {
            for (CutBy cut : cuts) {
                SCOPED_TRACE(std::string(cutName(cut)) + " during " + pointName(point) +
                             (bridge ? ", bridge run" : ", window run"));
                RunRig rig;
                ConversationRef earlier = rig.conversations->save("Earlier",
                                                                  {[] {
                                                                       ChatMessage m;
                                                                       m.role = ChatRole::User;
                                                                       m.text = "Earlier question";
                                                                       return m;
                                                                   }(),
                                                                   [] {
                                                                       ChatMessage m;
                                                                       m.role = ChatRole::Assistant;
                                                                       m.text = "Earlier answer";
                                                                       return m;
                                                                   }()},
                                                                  rig.site.id, std::nullopt);
                ASSERT_TRUE(earlier);
                // A copy of the conversation's value taken before the run, so the later
                // comparisons have something the run cannot have changed.
                const SavedConversation before = *earlier;

                std::function<bool()> arrived = scriptUpTo(rig, point);
                // Filled when the bridge run finishes. For a window run it stays empty and is not
                // looked at.
                std::optional<HeadlessResult> result;
                if (bridge) {
                    // Detached, because the test has to go on and cut the run while it is still
                    // waiting.
                    detach(test::detail::capture(rig.engine->runHeadless("Go", false), &result));
                } else {
                    rig.engine->send("Go");
                }
                // Cutting before arrival would test some other point than the one named in the
                // trace.
                ASSERT_TRUE(test::waitFor(arrived, "the run to reach the cut-off point"));

                switch (cut) {
                    case CutBy::Stop:
                        rig.engine->cancelGeneration();
                        break;
                    case CutBy::NewChat:
                        rig.engine->newChat();
                        break;
                    case CutBy::OpenConversation:
                        rig.engine->loadConversation(before);
                        break;
                }
                // The checks wait for this because a late reply, such as the delayed commit's,
                // could otherwise arrive after they had passed.
                ASSERT_TRUE(
                    test::waitFor([&] { return AgentEngineTestPeer::runsWoundDown(*rig.engine); },
                                  "the cut-off run to wind down"));
                if (bridge) {
                    // Whichever way the run was cut, the bridge client gets the same outcome: not
                    // ok, with "Stopped." as the error.
                    ASSERT_TRUE(result.has_value());
                    EXPECT_FALSE(result->ok);
                    EXPECT_EQ(result->error, "Stopped.");
                }
                // Flushed before the saved conversations are counted and compared, so that
                // outstanding saves are part of what is checked.
                rig.conversations->flush();

                // Nothing staged, whatever was open next.
                EXPECT_TRUE(rig.engine->pendingChanges().empty());
                EXPECT_FALSE(isBusy(rig.engine->state()));
                EXPECT_FALSE(rig.engine->lastError());
                for (const ChatMessage& message : rig.engine->transcript()) {
                    EXPECT_EQ(message.text.find("The run paused"), std::string::npos);
                }
                // Stop leaves the same conversation open, so its partial text may rightly remain.
                // The stricter checks are for the cuts that put something else on screen.
                if (cut != CutBy::Stop) {
                    EXPECT_EQ(rig.engine->state(), AgentState::Idle);
                    EXPECT_FALSE(rig.engine->lastCommitNote());
                    EXPECT_TRUE(rig.engine->liveToolEvents().empty());
                    EXPECT_TRUE(rig.engine->liveAssistantText().empty());
                    if (cut == CutBy::NewChat) {
                        EXPECT_TRUE(rig.engine->transcript().empty());
                        // The one entry is the system message, as the roles of the next request
                        // confirm further down.
                        EXPECT_EQ(rig.engine->context().size(), 1u);
                        EXPECT_FALSE(rig.engine->currentConversationID());
                    } else {
                        EXPECT_EQ(rig.engine->transcript(), before.messages);
                        // The context is rebuilt from the saved messages: the system message
                        // first, then the question and answer of the earlier conversation.
                        EXPECT_EQ(test::roles(rig.engine->context()),
                                  (std::vector<std::string>{"system", "user", "assistant"}));
                        EXPECT_EQ(rig.engine->currentConversationID(), before.id);
                    }
                    // The saved conversation that was opened is as it was; the one left is the
                    // only other, and no pause note reached either.
                    ASSERT_EQ(rig.conversations->conversations().size(), 2u);
                    ConversationRef opened = rig.conversations->conversation(before.id);
                    ASSERT_TRUE(opened);
                    EXPECT_EQ(opened->messages, before.messages);
                    // Looks through both conversations, so a pause note saved into the one that
                    // was left counts as a failure as well.
                    for (const ConversationRef& saved : rig.conversations->conversations()) {
                        for (const ChatMessage& message : saved->messages) {
                            EXPECT_EQ(message.text.find("The run paused"), std::string::npos);
                        }
                    }
                }

                // The next request holds what the open conversation holds, and every call in it
                // has its result.
                const std::size_t asked = rig.model->requests.size();
                // The model uses one step per request, so the list is cut to the requests made so
                // far. If the auto-commit run asked once out of its two steps, the unused
                // "Committed." is dropped and "Fresh answer." becomes the step for the second
                // request.
                rig.model->steps.resize(asked);
                rig.model->steps.push_back(answerStep("Fresh answer."));
                rig.sendAndWait("Next");
                ASSERT_EQ(rig.model->requests.size(), asked + 1);
                const std::vector<LLMMessage>& next = rig.model->requests.back().messages;
                // Matters most after Stop, where the cut-off calls can still be in the context:
                // each needs a result, even if it did not finish.
                test::expectEveryCallAnswered(next);
                EXPECT_EQ(next.back().content, "Next");
                if (cut == CutBy::NewChat) {
                    EXPECT_EQ(test::roles(next), (std::vector<std::string>{"system", "user"}));
                } else if (cut == CutBy::OpenConversation) {
                    EXPECT_EQ(test::roles(next),
                              (std::vector<std::string>{"system", "user", "assistant", "user"}));
                }
                // Stop is left out again because its next request continues the cut-off
                // conversation. The content is optional, so a missing one is read as empty text.
                if (cut != CutBy::Stop) {
                    for (const LLMMessage& message : next) {
                        EXPECT_FALSE(mentionsTheCutOffRun(message.content.value_or("")))
                            << message.content.value_or("");
                    }
                }
                // Checked a second time after a whole further run, to catch a write that was
                // staged late.
                EXPECT_TRUE(rig.engine->pendingChanges().empty());
            }
        }
    }
}

// A message sent while another run holds the context waits its turn; a newer message or a stop
// meanwhile leaves it in the transcript, and it joins the model's context in its place too.
// It used to stay in the transcript only, so the two disagreed until the conversation was
// reopened.
TEST(AgentEngineCutOff, AMessageSupersededWhileWaitingStillJoinsTheContext) {
    for (bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped while waiting" : "superseded while waiting");
        RunRig rig;
        // Holds the bridge run's stream open until the test sets it to true, which gives exact
        // control over who is waiting behind whom.
        auto release = std::make_shared<bool>(false);
        ScriptedProvider::Step bridgeStep;
        bridgeStep.texts = {"Bridge work"};
        bridgeStep.response.content = "Bridge done.";
        bridgeStep.holdUntil = release;
        rig.model->steps = {bridgeStep};
        std::optional<HeadlessResult> result;
        detach(test::detail::capture(rig.engine->runHeadless("From outside", false), &result));
        ASSERT_TRUE(test::waitFor([&] { return rig.engine->state() == AgentState::Streaming; },
                                  "the bridge run to stream"));

        // One entry per callback, so its size tells how many sends have been answered. The values
        // themselves are not checked.
        std::vector<bool> outcomes;
        rig.engine->send("First", {}, [&](bool accepted) { outcomes.push_back(accepted); });
        ASSERT_TRUE(test::waitFor([&] { return outcomes.size() == 1; }, "the first message"));
        // The stop also ends the bridge run, so in this case the release flag stays false and
        // nothing waits for it.
        if (stop) {
            rig.engine->cancelGeneration();
        }
        // A single answer is scripted for both messages. "First" is superseded or stopped before
        // it gets a request of its own.
        rig.model->steps.push_back(answerStep("Answer to both."));
        rig.engine->send("Second", {}, [&](bool accepted) { outcomes.push_back(accepted); });
        // Releasing before the second message has been taken could let "First" start a run of its
        // own, and the case would no longer test superseding.
        if (!stop) {
            // The bridge run ends on its own once both messages wait behind it.
            ASSERT_TRUE(test::waitFor([&] { return outcomes.size() == 2; }, "the second message"));
            *release = true;
        }
        ASSERT_TRUE(test::waitFor(
            [&] {
                // Two requests in total: one by the bridge run and one for "Second", which carries
                // "First" along.
                return result.has_value() && AgentEngineTestPeer::runsWoundDown(*rig.engine) &&
                       rig.model->requests.size() == 2;
            },
            "the runs to end"));

        // What the transcript holds of the user, the model's context holds too, in that order.
        std::vector<std::string> userTexts;
        // Compares user messages alone, since what the assistant says differs between the stopped
        // and the superseded case.
        for (const ChatMessage& message : rig.engine->transcript()) {
            if (message.role == ChatRole::User) userTexts.push_back(message.text);
        }
        std::vector<std::string> userTurns;
        for (const LLMMessage& message : rig.model->requests.back().messages) {
            if (message.role == "user") userTurns.push_back(message.content.value_or(""));
        }
        EXPECT_EQ(userTexts, (std::vector<std::string>{"From outside", "First", "Second"}));
        EXPECT_EQ(userTurns, userTexts);
        test::expectEveryCallAnswered(rig.model->requests.back().messages);
    }
}

// Two writes of one path in one run with auto-commit: one commit, with the later content and the
// base of the first read. Two changes used to share that base, and the second commit failed with
// a conflict after the first landed, leaving the intermediate version in the repository.
TEST(AgentEngineCutOff, TwoWritesOfOnePathCommitOnceFromTheFirstBase) {
    RunRig rig;
    rig.settings->setAutoCommit(true);
    rig.github.addFile("page.html", "<p>v1</p>");
    rig.github.publish();
    rig.acceptCommits("page.html");
    // Both writes are in one model turn, and the second carries a commit message of its own.
    rig.model->steps = {
        callsStep({toolCall("w1", "write_file", R"({"path":"page.html","content":"<p>v2</p>"})"),
                   toolCall("w2", "write_file",
                            R"({"path":"page.html","content":"<p>v3</p>","message":"Final"})")}),
        answerStep("Done twice.")};
    rig.sendAndWait("Edit the page twice");
    ASSERT_EQ(rig.commits.size(), 1u);
    const Json& body = rig.commits[0].second;
    // The commit takes its parts from different calls: content and message from the second write,
    // the base sha from the file as it was before the first.
    EXPECT_EQ(body["content"], base64Encode("<p>v3</p>"));
    EXPECT_EQ(body["sha"], "sha-page.html");
    EXPECT_EQ(body["message"], "Final");
    EXPECT_TRUE(rig.engine->pendingChanges().empty());
    EXPECT_FALSE(rig.engine->lastError());
}

}  // namespace
}  // namespace qv
