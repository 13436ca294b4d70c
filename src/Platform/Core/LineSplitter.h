#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// Splits a byte stream into lines ended by LF, CRLF or CR. A CRLF split across two pushes still
// counts as one break, and bytes after a break are kept for the next line.
class LineSplitter {
public:
    void push(std::string_view bytes);
    // The next complete line, without its terminator.
    std::optional<std::string> next();
    // At the end of input: the unterminated rest, if any.
    std::optional<std::string> finish();
    size_t pendingBytes() const { return partial_.size(); }

private:
    std::string partial_;
    std::deque<std::string> lines_;
    bool afterCr_ = false;
};

}  // namespace qv
