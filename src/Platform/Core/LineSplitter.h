#pragma once

#include <string>
#include <string_view>

namespace qv {

// Cuts a byte stream into lines ended by LF, CRLF or CR, whatever the chunk boundaries: a CRLF
// split across two chunks is still one break. Lines come out without their terminator; a view
// handed to `onLine` is valid only during that call.
class LineSplitter {
public:
    template <class OnLine>
    void feed(std::string_view bytes, OnLine&& onLine) {
        std::size_t pos = 0;
        if (skipLineFeed_ && !bytes.empty()) {
            skipLineFeed_ = false;
            if (bytes.front() == '\n') pos = 1;
        }
        while (pos < bytes.size()) {
            const std::size_t end = findBreak(bytes, pos);
            if (end == std::string_view::npos) {
                partial_.append(bytes.substr(pos));
                return;
            }
            const std::string_view piece = bytes.substr(pos, end - pos);
            if (partial_.empty()) {
                onLine(piece);
            } else {
                partial_.append(piece);
                onLine(std::string_view(partial_));
                partial_.clear();
            }
            pos = end + 1;
            if (bytes[end] == '\r') {
                if (pos == bytes.size()) {
                    skipLineFeed_ = true;  // the LF of a CRLF may open the next chunk
                } else if (bytes[pos] == '\n') {
                    ++pos;
                }
            }
        }
    }

    // The input ended: a last line without terminator is still a line.
    template <class OnLine>
    void finish(OnLine&& onLine) {
        skipLineFeed_ = false;
        if (!partial_.empty()) {
            std::string last;
            last.swap(partial_);
            onLine(std::string_view(last));
        }
    }

private:
    static std::size_t findBreak(std::string_view bytes, std::size_t from) {
        for (std::size_t i = from; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (c == '\n' || c == '\r') return i;
        }
        return std::string_view::npos;
    }

    std::string partial_;
    bool skipLineFeed_ = false;
};

}  // namespace qv
