/*
 * Collects finished lines in a queue that next() empties from the front, while an unfinished tail
 * waits in `partial_` for more bytes. finish() returns only that tail, so queued lines must be
 * drained with next() first to keep their order.
 */
#include "Platform/Core/LineSplitter.h"

namespace qv {

void LineSplitter::push(std::string_view bytes) {
    size_t pos = 0;
    if (afterCr_ && !bytes.empty()) {
        afterCr_ = false;
        if (bytes[0] == '\n') pos = 1;
    }
    while (pos < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            partial_.append(bytes.substr(pos));
            return;
        }
        partial_.append(bytes.substr(pos, end - pos));
        lines_.push_back(std::move(partial_));
        partial_.clear();
        if (bytes[end] == '\r') {
            // Pushing "a\r" queues "a" and sets the flag; a following "\nb" then starts at
            // position 1, so no empty line appears.
            if (end + 1 == bytes.size()) {
                afterCr_ = true;
                return;
            }
            if (bytes[end + 1] == '\n') ++end;
        }
        pos = end + 1;
    }
}

std::optional<std::string> LineSplitter::next() {
    if (lines_.empty()) return std::nullopt;
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    return line;
}

std::optional<std::string> LineSplitter::finish() {
    afterCr_ = false;
    if (partial_.empty()) return std::nullopt;
    std::string rest = std::move(partial_);
    partial_.clear();
    return rest;
}

}  // namespace qv
