#include "DesignSystem/TextPieces.h"

#include <pango/pango.h>

#include <algorithm>
#include <vector>

#include "Platform/Core/Text.h"

namespace qv {

namespace {

// How far back a cut looks for a grapheme boundary, and how far ahead it reads so that a mark
// or joiner just after the cut keeps its cluster together.
constexpr std::size_t kLookBack = 64;
constexpr std::size_t kLookAhead = 32;

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t charStartAtOrBefore(std::string_view text, std::size_t at) {
    while (at > 0 && at < text.size() && continuation(text[at])) --at;
    return at;
}

}  // namespace

std::size_t TextPieces::graphemeCut(std::string_view text, std::size_t limit) {
    if (limit >= text.size()) return text.size();
    const std::size_t cut = charStartAtOrBefore(text, limit);
    const std::size_t from = charStartAtOrBefore(text, cut > kLookBack ? cut - kLookBack : 0);
    std::size_t to = std::min(text.size(), cut + kLookAhead);
    while (to < text.size() && continuation(text[to])) ++to;
    const std::string_view window = text.substr(from, to - from);
    const glong chars = g_utf8_strlen(window.data(), static_cast<gssize>(window.size()));
    std::vector<PangoLogAttr> attrs(static_cast<std::size_t>(chars) + 1);
    pango_get_log_attrs(window.data(), static_cast<int>(window.size()), -1,
                        pango_language_from_string("en"), attrs.data(),
                        static_cast<int>(attrs.size()));
    std::size_t best = 0;
    const char* p = window.data();
    for (glong i = 0; i <= chars; ++i) {
        const std::size_t offset = from + static_cast<std::size_t>(p - window.data());
        if (offset > cut) break;
        if (offset > 0 && attrs[static_cast<std::size_t>(i)].is_cursor_position) best = offset;
        if (i < chars) p = g_utf8_next_char(p);
    }
    if (best > 0) return best;
    // No boundary near: a character boundary still keeps the text valid.
    return cut > 0
               ? cut
               : std::min(text.size(),
                          static_cast<std::size_t>(g_utf8_next_char(text.data()) - text.data()));
}

std::size_t TextPieces::firstPiece(std::string_view text, std::size_t limit) {
    limit = std::max<std::size_t>(limit, 8);
    if (text.size() <= limit) return text.size();
    const std::string_view window = text.substr(0, limit);
    // Whole lines while they fit.
    if (std::size_t br = window.rfind('\n'); br != std::string_view::npos) return br + 1;
    // A space in the later half, so that pieces cut at words stay large.
    if (std::size_t space = window.rfind(' ');
        space != std::string_view::npos && space + 1 >= limit / 2) {
        return space + 1;
    }
    return graphemeCut(text, limit);
}

std::size_t TextPieces::sharedPieces(const std::vector<std::size_t>& sizes,
                                     std::size_t beforeLength, std::size_t limit) {
    limit = std::max<std::size_t>(limit, 8);
    // A cut reads its window, the look-ahead after it and the rest of a character beyond.
    const std::size_t reach = limit + kLookAhead + 4;
    std::size_t start = 0;
    std::size_t shared = 0;
    for (std::size_t size : sizes) {
        if (beforeLength < start || beforeLength - start <= reach) break;
        start += size;
        ++shared;
    }
    return shared;
}

std::vector<std::string_view> TextPieces::cut(std::string_view text, std::size_t limit) {
    std::vector<std::string_view> out;
    if (text.empty()) {
        out.push_back(text);
        return out;
    }
    out.reserve(text.size() / std::max<std::size_t>(limit / 2, 1) + 1);
    while (!text.empty()) {
        const std::size_t n = firstPiece(text, limit);
        out.push_back(text.substr(0, n));
        text.remove_prefix(n);
    }
    return out;
}

std::string TextPieces::lead(std::string_view text) {
    // Cutting first keeps the check of a long text bounded too.
    std::string_view head = text.substr(0, std::min(text.size(), kPieceBytes + kLookAhead));
    const std::string valid =
        text::isValidUtf8(head) ? std::string(head) : text::makeValidUtf8(head);
    return valid.substr(0, firstPiece(valid));
}

std::string_view TextPieces::shown(std::string_view piece) {
    if (piece.ends_with('\n')) piece.remove_suffix(1);
    if (piece.ends_with('\r')) piece.remove_suffix(1);
    return piece;
}

}  // namespace qv
