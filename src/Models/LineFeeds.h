#pragma once

#include <string_view>
#include <vector>

namespace qv {

// Splits at "\n" and "\r\n", keeping empty pieces: n breaks give n + 1 pieces, "" gives {""}.
// A lone "\r" does not split. The pieces view into `text`.
inline std::vector<std::string_view> splitAtLineFeeds(std::string_view text) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (;;) {
        size_t feed = text.find('\n', start);
        if (feed == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        size_t end = feed;
        if (end > start && text[end - 1] == '\r') {
            --end;
        }
        pieces.push_back(text.substr(start, end - start));
        start = feed + 1;
    }
}

}  // namespace qv
