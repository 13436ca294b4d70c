/*
 * Checks the scroll limits of the transcript and the keys built from its tool events.
 */
#include "Controllers/Chat/TranscriptRules.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(TranscriptRules, NearBottomAndScrolledUnder) {
    // The limit is a difference of 96, still included: 596 - 500 passes, 596.5 - 500 does not.
    EXPECT_TRUE(transcript_rules::isNearBottom(596, 500));
    EXPECT_FALSE(transcript_rules::isNearBottom(596.5, 500));
    EXPECT_TRUE(transcript_rules::isNearBottom(0, 0));
    EXPECT_TRUE(transcript_rules::isNearBottom(0, 10));
    EXPECT_TRUE(transcript_rules::isNearBottom(-40, 10));
    EXPECT_FALSE(transcript_rules::isNearBottom(5000, 800));

    EXPECT_FALSE(transcript_rules::isScrolledUnder(20));
    // An offset of exactly -2 does not count yet; it takes less than that.
    EXPECT_FALSE(transcript_rules::isScrolledUnder(-2));
    EXPECT_TRUE(transcript_rules::isScrolledUnder(-2.5));
}

TEST(TranscriptRules, ToolEventKeysChangeWithStatus) {
    ToolEvent e;
    e.id = *Uuid::parse("0f5a3b8e-1c2d-4e5f-8a9b-0c1d2e3f4a5b");
    e.name = "read_file";
    e.status = ToolEvent::Status::Running;
    const auto running = transcript_rules::toolEventKeys({e});
    EXPECT_EQ(running, std::vector<std::string>{"0F5A3B8E-1C2D-4E5F-8A9B-0C1D2E3F4A5B-running"});
    e.status = ToolEvent::Status::Success;
    EXPECT_NE(transcript_rules::toolEventKeys({e}), running);
    // The key is the upper-case id plus the status, so a new summary leaves it the same.
    e.summary = "changed text only";
    e.status = ToolEvent::Status::Running;
    EXPECT_EQ(transcript_rules::toolEventKeys({e}), running);
}

}  // namespace
}  // namespace qv
