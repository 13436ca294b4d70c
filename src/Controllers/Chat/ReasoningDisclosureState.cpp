/*
 * Keeps the open state of a reasoning block and derives its labels from it. While streaming,
 * expanded_ mirrors the opposite of userCollapsed_; afterwards header clicks toggle expanded_
 * alone.
 */
#include "Controllers/Chat/ReasoningDisclosureState.h"

#include <glib.h>

#include <algorithm>

#include "Platform/Core/Text.h"

namespace qv {

ReasoningDisclosureState::ReasoningDisclosureState(bool streaming) : streaming_(streaming) {
    sync();
}

void ReasoningDisclosureState::sync() {
    if (streaming_) {
        expanded_ = !userCollapsed_;
    } else {
        // Forgets the user's choice so that the next stream opens the block again; expanded_ is
        // left as it was.
        userCollapsed_ = false;
    }
}

void ReasoningDisclosureState::setStreaming(bool streaming) {
    // A repeated value must not reach sync(), which follows real transitions only.
    if (streaming == streaming_) {
        return;
    }
    streaming_ = streaming;
    sync();
}

void ReasoningDisclosureState::textChanged() {
    if (!streaming_ || userCollapsed_ || expanded_) {
        return;
    }
    expanded_ = true;
}

void ReasoningDisclosureState::headerClicked() {
    if (streaming_) {
        userCollapsed_ = !userCollapsed_;
        expanded_ = !userCollapsed_;
    } else {
        expanded_ = !expanded_;
    }
}

std::string ReasoningDisclosureState::title() const {
    return streaming_ ? "Thinking\u2026" : "Reasoning";
}

std::string ReasoningDisclosureState::wordCountText(std::string_view text) const {
    if (!streaming_) {
        return {};
    }
    return std::to_string(wordCount(text)) + " words";
}

std::string ReasoningDisclosureState::accessibleLabel() const {
    return expanded_ ? "Hide reasoning" : "Show reasoning";
}

std::string ReasoningDisclosureState::accessibleValue() const {
    return streaming_ ? "Streaming" : "Complete";
}

int ReasoningDisclosureState::wordCount(std::string_view text) {
    int count = 0;
    bool inWord = false;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        gunichar c = g_utf8_get_char_validated(p, end - p);
        const char* next = nullptr;
        // GLib returns -1 for an invalid sequence and -2 for one cut off at the end. Stepping a
        // single byte then keeps p from jumping past the end.
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            // A broken byte counts as part of a word rather than ending the count.
            c = 'x';
            next = p + 1;
        } else {
            next = g_utf8_next_char(p);
        }
        const bool space = text::isWhitespace(static_cast<char32_t>(c));
        // Counts only the step from space into a word, so "a  b" gives 2 despite the double space.
        if (!space && !inWord) {
            ++count;
        }
        inWord = !space;
        p = next;
    }
    // Empty or blank text counts 0 and is reported as 1.
    return std::max(count, 1);
}

}  // namespace qv
