/*
 * Turns the callbacks of a stream into a list of short strings and uses that list to compare runs
 * of a stream reader. readInPieces feeds a body to a new reader and collects events, response and
 * error in a ReaderRun; expectSplitInvariant compares such runs for different cuts with the uncut
 * one.
 */
#pragma once

#include "Providers/LLMStreamCallbacks.h"
#include "Providers/LLMStreamReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv::test {

// Records every callback of a stream as one short text, in order.
struct StreamRecorder {
    std::vector<std::string> events;

    // The callbacks hold a bare pointer to this recorder, so it must stay at its address for as
    // long as they can be called.
    LLMStreamCallbacks callbacks() {
        return LLMStreamCallbacks{
            [this](LLMStreamActivity activity) {
                switch (activity) {
                    case LLMStreamActivity::Connected:
                        events.push_back("connected");
                        break;
                    case LLMStreamActivity::Reasoning:
                        events.push_back("reasoning");
                        break;
                    case LLMStreamActivity::ToolCall:
                        events.push_back("toolCall");
                        break;
                }
            },
            [this](const std::string& text) { events.push_back("text:" + text); },
            [this](const std::string& text) { events.push_back("think:" + text); }};
    }
};

// Equality covers all three members, so a split that changes only the error is noticed too.
struct ReaderRun {
    std::vector<std::string> events;
    LLMResponse response;
    std::optional<LLMError> error;
    bool operator==(const ReaderRun&) const = default;
};

// Feeds `body` in pieces cut at the given offsets (ascending), then ends it.
template <class Reader>
ReaderRun readInPieces(std::string_view body, const std::vector<std::size_t>& cuts) {
    StreamRecorder recorder;
    Reader reader(recorder.callbacks());
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        reader.feed(body.substr(from, cut - from));
        from = cut;
    }
    // The last piece runs to the end of the body; with no cuts it is the whole body.
    reader.feed(body.substr(from));
    reader.finish();
    return ReaderRun{recorder.events, reader.response(), reader.error()};
}

template <class Reader>
ReaderRun readWhole(std::string_view body) {
    return readInPieces<Reader>(body, {});
}

// The same events and reply whatever the chunking: cut once at every offset, and byte by byte.
template <class Reader>
void expectSplitInvariant(std::string_view body) {
    const ReaderRun whole = readWhole<Reader>(body);
    // Both ends are included on purpose: cutting at 0 or at the full size feeds the reader an
    // empty piece.
    for (std::size_t cut = 0; cut <= body.size(); ++cut) {
        ASSERT_EQ(readInPieces<Reader>(body, {cut}), whole) << "cut at " << cut;
    }
    std::vector<std::size_t> everyByte;
    // For "abc" the cuts are 1 and 2, which gives "a", "b" and "c".
    for (std::size_t i = 1; i < body.size(); ++i) everyByte.push_back(i);
    EXPECT_EQ(readInPieces<Reader>(body, everyByte), whole);
}

}  // namespace qv::test
