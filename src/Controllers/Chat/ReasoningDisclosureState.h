#pragma once

#include <string>
#include <string_view>

namespace qv {

// Whether a reasoning block is open: it opens itself while its message streams unless the user
// closed it during that stream, and keeps whatever state it has once the stream ends.
class ReasoningDisclosureState {
public:
    // The block comes on screen; a streaming one opens at once.
    explicit ReasoningDisclosureState(bool streaming);

    void setStreaming(bool streaming);
    // New reasoning text arrived.
    void textChanged();
    void headerClicked();

    bool streaming() const { return streaming_; }
    bool expanded() const { return expanded_; }
    bool userCollapsed() const { return userCollapsed_; }

    std::string title() const;
    // "N words" while streaming, else empty.
    std::string wordCountText(std::string_view text) const;
    std::string accessibleLabel() const;
    std::string accessibleValue() const;
    // The tallest the body may grow.
    double bodyMaxHeight() const { return streaming_ ? 220 : 320; }

    // Pieces between white space; never below 1.
    static int wordCount(std::string_view text);

private:
    void sync();

    bool streaming_;
    bool expanded_ = false;
    bool userCollapsed_ = false;
};

}  // namespace qv
