#include "Controllers/Diff/DiffWrap.h"

#include <glib.h>

#include <algorithm>

namespace qv::diff_wrap {

namespace {

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Characters drawn on the one before them: marks, joiners, variation selectors and skin tones.
bool joinsPrevious(gunichar c) {
    return g_unichar_ismark(c) || c == 0x200D || c == 0x200C || (c >= 0xFE00 && c <= 0xFE0F) ||
           (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F);
}

bool wordByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || g_ascii_isalnum(static_cast<gchar>(c)) || c == '_';
}

// Widens [begin, end) of `text` to the whole words it starts or ends inside. An empty span
// widens only when it lies inside a word (text added or removed in the middle of one).
Span widen(std::string_view text, Span span) {
    const bool wordBefore = span.begin > 0 && wordByte(text[span.begin - 1]);
    const bool wordAfter = span.end < text.size() && wordByte(text[span.end]);
    const bool startsInWord = span.empty() ? wordBefore && wordAfter : wordByte(text[span.begin]);
    const bool endsInWord = span.empty() ? startsInWord : wordByte(text[span.end - 1]);
    if (startsInWord) {
        while (span.begin > 0 && wordByte(text[span.begin - 1])) --span.begin;
    }
    if (endsInWord) {
        while (span.end < text.size() && wordByte(text[span.end])) ++span.end;
    }
    return span;
}

}  // namespace

std::vector<std::size_t> starts(std::string_view text, int columns) {
    columns = std::max(columns, 2);
    std::vector<std::size_t> out{0};
    int used = 0;
    bool afterJoiner = false;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    for (const char* p = begin; p < end;) {
        // ASCII is neither wide nor joining: one cell, without the tables' lookups, which would
        // cost a long line most.
        if (static_cast<unsigned char>(*p) < 0x80 && !afterJoiner) {
            if (used > 0 && used + 1 > columns) {
                out.push_back(static_cast<std::size_t>(p - begin));
                used = 0;
            }
            ++used;
            ++p;
            continue;
        }
        const gunichar c = g_utf8_get_char(p);
        const char* next = g_utf8_next_char(p);
        const bool joined = afterJoiner || joinsPrevious(c);
        const int width = joined ? 0 : g_unichar_iswide(c) ? 2 : 1;
        if (width > 0 && used > 0 && used + width > columns) {
            out.push_back(static_cast<std::size_t>(p - begin));
            used = 0;
        }
        used += width;
        afterJoiner = c == 0x200D;
        p = std::min(next, end);
    }
    return out;
}

std::pair<Span, Span> changedWords(std::string_view before, std::string_view after) {
    if (before == after) return {};
    const std::size_t shorter = std::min(before.size(), after.size());
    std::size_t prefix = 0;
    while (prefix < shorter && before[prefix] == after[prefix]) ++prefix;
    // The bytes before `prefix` are equal; it must start a character in both texts.
    auto splits = [](std::string_view text, std::size_t at) {
        return at < text.size() && continuation(text[at]);
    };
    while (prefix > 0 && (splits(before, prefix) || splits(after, prefix))) --prefix;
    std::size_t suffix = 0;
    while (suffix < shorter - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
        ++suffix;
    }
    while (suffix > 0 && continuation(before[before.size() - suffix])) --suffix;
    return {widen(before, Span{prefix, before.size() - suffix}),
            widen(after, Span{prefix, after.size() - suffix})};
}

}  // namespace qv::diff_wrap
