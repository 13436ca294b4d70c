/*
 * Checks when a chat draft reaches the preferences: after a pause in typing, at once on a flush,
 * or not at all if the draft object is destroyed first. Each test with storage uses a rig that
 * holds a preferences file in a temporary directory and counts the change signals for the draft's
 * key.
 */
#include "Controllers/Chat/ComposerDraft.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/Preferences.h"
#include "Support/RunUntilDone.h"
#include "Support/TempDir.h"

namespace qv {
namespace {

using test::spinUntil;

struct DraftRig {
    // Declared before the preferences so that it is destroyed after them.
    test::TempDir dir;
    std::shared_ptr<Preferences> preferences =
        std::make_shared<Preferences>(dir / "preferences.ini");
    int writes = 0;

    DraftRig() {
        // The handler keeps a pointer to this rig, so the rig must stay where it was built.
        preferences->signalChanged().connect([this](const std::string& key) {
            if (key == ComposerDraft::kKey) ++writes;
        });
    }
    std::optional<std::string> kept() const { return preferences->string(ComposerDraft::kKey); }
};

TEST(ComposerDraft, TypingIsWrittenOnceItPauses) {
    DraftRig f;
    ComposerDraft draft(f.preferences, std::chrono::milliseconds(100));
    EXPECT_TRUE(draft.set("H"));
    EXPECT_TRUE(draft.set("Hi"));
    // Setting the same text again reports no change.
    EXPECT_FALSE(draft.set("Hi"));
    EXPECT_EQ(draft.text(), "Hi");
    EXPECT_EQ(f.kept(), std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return f.kept() == "Hi"; }));
    EXPECT_EQ(f.writes, 1);
    // Nothing changed since: a flush writes nothing.
    draft.flush();
    EXPECT_EQ(f.writes, 1);
}

TEST(ComposerDraft, AFlushWritesAtOnceAndTheDelayThenHasNothingLeft) {
    DraftRig f;
    {
        ComposerDraft draft(f.preferences, std::chrono::milliseconds(50));
        draft.set("Half a thought");
        draft.flush();
        EXPECT_EQ(f.kept(), "Half a thought");
        EXPECT_EQ(f.writes, 1);
        // Gone before its delay: nothing fires after it.
        draft.set("never written");
    }
    // 120 ms outlasts the 50 ms delay, so a write left pending by the destroyed draft would show
    // up here.
    test::spinFor(std::chrono::milliseconds(120));
    EXPECT_EQ(f.kept(), "Half a thought");

    ComposerDraft next(f.preferences, std::chrono::milliseconds(50));
    // Construction alone does not read the stored text; load() has to be called.
    EXPECT_EQ(next.text(), "");
    next.load();
    EXPECT_EQ(next.text(), "Half a thought");
}

TEST(ComposerDraft, WithoutPreferencesTheDraftStaysInMemory) {
    ComposerDraft draft(nullptr, std::chrono::milliseconds(0));
    draft.load();
    EXPECT_TRUE(draft.set("only here"));
    draft.flush();
    EXPECT_EQ(draft.text(), "only here");
}

}  // namespace
}  // namespace qv
