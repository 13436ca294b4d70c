/*
 * Checks a tail that follows the inspector's console entries in steps, so that a view can append
 * many at once. Each advance() compares the store with what was mirrored before, updates the
 * running counts, and returns whether to start over and from which entry to append.
 */
#include "Controllers/Preview/ConsoleTail.h"

#include <gtest/gtest.h>

#include <string>

#include "Platform/Core/Json.h"
#include "Services/Inspection/WebInspectorModel.h"

namespace qv {
namespace {

void post(WebInspectorModel& store, const char* level, const std::string& text) {
    store.ingest(Json{{"type", "console"}, {"level", level}, {"text", text}});
}

TEST(ConsoleTail, BurstsBecomeOneAppendWithRunningCounts) {
    WebInspectorModel store;
    ConsoleTail tail;
    EXPECT_EQ(tail.advance(store), ConsoleTail::Step{});

    post(store, "log", "a");
    post(store, "error", "b");
    EXPECT_EQ(tail.advance(store), (ConsoleTail::Step{false, 0, 0}));
    EXPECT_EQ(tail.errors(), 1);

    for (int i = 0; i < 500; ++i) post(store, i % 2 ? "warn" : "error", std::to_string(i));
    // Two entries were mirrored before, so the new ones start at index 2. Of the 500, even numbers
    // are errors and odd ones warnings: 250 of each, plus the earlier error "b", makes 251 errors.
    EXPECT_EQ(tail.advance(store), (ConsoleTail::Step{false, 0, 2}));
    EXPECT_EQ(tail.mirrored(), 502u);
    EXPECT_EQ(tail.errors(), 251);
    EXPECT_EQ(tail.warnings(), 250);

    // Nothing new: nothing to do, and the counts stay.
    EXPECT_EQ(tail.advance(store), (ConsoleTail::Step{false, 0, 502}));
    EXPECT_EQ(tail.errors(), store.errorCount());
    EXPECT_EQ(tail.warnings(), store.warnCount());
}

TEST(ConsoleTail, AnEmptiedStoreResetsTheMirror) {
    WebInspectorModel store;
    ConsoleTail tail;
    post(store, "error", "old");
    tail.advance(store);

    store.reset();
    EXPECT_EQ(tail.advance(store), (ConsoleTail::Step{true, 0, 0}));
    EXPECT_EQ(tail.errors(), 0);
    EXPECT_EQ(tail.mirrored(), 0u);

    // Emptied and refilled between two steps (a reload within one frame): start over, take all.
    post(store, "warn", "before");
    tail.advance(store);
    store.reset();
    post(store, "error", "after 1");
    post(store, "error", "after 2");
    // The store now holds two entries where one was mirrored, so growth alone would look like a
    // plain append. The step must still say to start over, and the old warning must leave the
    // counts.
    EXPECT_EQ(tail.advance(store), (ConsoleTail::Step{true, 0, 0}));
    EXPECT_EQ(tail.mirrored(), 2u);
    EXPECT_EQ(tail.errors(), 2);
    EXPECT_EQ(tail.warnings(), 0);
}

}  // namespace
}  // namespace qv
