#pragma once

#include <string>
#include <string_view>

namespace qv {

// Cuts a byte stream into lines ended by LF, CR or CRLF, whatever the chunk boundaries. Lines
// come out without their terminator; a view handed to `onLine` is valid only during that call.
class SseLineSplitter {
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

    // The body ended: a last line without terminator is still a line.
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

// Spaces and tabs only; line breaks are already gone.
inline std::string_view trimSpacesAndTabs(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return text.substr(begin, end - begin);
}

// The payload of an SSE field line "NAME:value", trimmed, or nothing when the line is another
// field. `line` must already be trimmed.
inline bool sseField(std::string_view line, std::string_view name, std::string_view& value) {
    if (line.size() <= name.size() || !line.starts_with(name) || line[name.size()] != ':') {
        return false;
    }
    value = trimSpacesAndTabs(line.substr(name.size() + 1));
    return true;
}

}  // namespace qv
