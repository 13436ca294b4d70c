/*
 * Checks what the sender of a message hears back: send() reports acceptance or refusal through its
 * callback exactly once. Each table row gets a fresh RunRig with or without a site and a token,
 * sends one text, and is judged only after the outcome has come and the run has wound down. The
 * last test covers clearing the stored error and the notification that goes with it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Engine/AgentEngine.h"
#include "Engine/RunRig.h"
#include "Support/RunUntilDone.h"

namespace qv {
namespace {

using test::RunRig;
using test::spinUntil;

TEST(AgentEngineSendOutcome, ToldOnceWhetherTheMessageWasTaken) {
    struct Case {
        const char* name;
        bool site;
        bool token;
        const char* text;
        bool accepted;
        bool synchronous;
    };
    const Case cases[] = {
        {"accepted", true, true, "Fix the header", true, false},
        {"blank text", true, true, " \n\t", false, true},
        {"no site", false, true, "Fix the header", false, true},
        {"no token", true, false, "Fix the header", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunRig rig(c.site, c.token);
        std::vector<bool> outcomes;
        std::size_t transcriptAtOutcome = 0;
        rig.engine->send(c.text, {}, [&](bool accepted) {
            outcomes.push_back(accepted);
            // Sampled inside the callback, because a reading after the wait could also count
            // messages the run adds later.
            transcriptAtOutcome = rig.engine->transcript().size();
        });
        // These refusals must arrive before send() returns. Rows marked false only have to report
        // by the end of the wait.
        if (c.synchronous) {
            EXPECT_EQ(outcomes.size(), 1u);
        }
        // Once the send has wound down nothing holds the callback any more: a second call
        // would have come by then.
        ASSERT_TRUE(test::waitFor(
            [&] { return !outcomes.empty() && AgentEngineTestPeer::runsWoundDown(*rig.engine); },
            "the outcome and the end of the send"));
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0], c.accepted);
        // An accepted message is in the transcript by the time its sender hears of it.
        EXPECT_EQ(transcriptAtOutcome, c.accepted ? 1u : 0u);
        // Blank text is refused without an error. Its row is the one starting with a space, so the
        // first character tells it apart from the refusals for a missing site or token.
        EXPECT_EQ(rig.engine->lastError().has_value(), !c.accepted && c.text[0] != ' ');
    }
}

TEST(AgentEngineSendOutcome, ClearLastErrorPublishesNone) {
    // Without a site, send() fails before it returns, which leaves an error to clear without
    // waiting.
    RunRig rig(false);
    rig.engine->send("anything");
    ASSERT_TRUE(rig.engine->lastError().has_value());
    int published = 0;
    rig.engine->signalChanged().connect([&](AgentEngine::Property p) {
        if (p == AgentEngine::Property::LastError) ++published;
    });
    rig.engine->clearLastError();
    EXPECT_FALSE(rig.engine->lastError().has_value());
    EXPECT_EQ(published, 1);
}

}  // namespace
}  // namespace qv
