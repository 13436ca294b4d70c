/*
 * Works on UTF-8 text byte by byte or code point by code point, with GLib for Unicode data and
 * Pango for grapheme boundaries. Trimming, blank tests and lower-casing accept invalid bytes and
 * pass them through unchanged. The grapheme and display functions first repair the text with
 * makeValidUtf8, since the unchecked GLib walkers they lead to need valid input; cluster offsets
 * therefore refer to the repaired copy, not to the argument.
 */
#include "Platform/Core/Text.h"

#include <glib.h>
#include <pango/pango.h>

#include <array>
#include <charconv>
#include <memory>

namespace qv::text {

bool isWhitespace(char32_t c) {
    switch (c) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

namespace {

// Decodes one code point at s[i]; invalid bytes come back as a one-byte non-character.
char32_t decodeAt(std::string_view s, size_t i, size_t* length) {
    const char* p = s.data() + i;
    gunichar c = g_utf8_get_char_validated(p, static_cast<gssize>(s.size() - i));
    // GLib reports an invalid sequence as -1 and one cut off by the end of the text as -2. Both
    // advance by one byte, so callers' loops make progress, and the value returned never counts as
    // white space.
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
        *length = 1;
        return 0xFFFFFFFF;
    }
    *length = static_cast<size_t>(g_utf8_next_char(p) - p);
    return c;
}

// UTF-8 continuation bytes have the form 10xxxxxx; ASCII and the first byte of a longer sequence
// do not.
bool isLeadByte(unsigned char b) { return (b & 0xC0) != 0x80; }

}  // namespace

bool hasControlCharacter(std::string_view s) {
    for (const char c : s) {
        // Where char is signed, the bytes of a non-ASCII character are negative and would pass for
        // control characters without the cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return true;
    }
    return false;
}

std::string_view trimSpacesAndTabs(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string trim(std::string_view s) {
    size_t begin = 0;
    while (begin < s.size()) {
        size_t len = 0;
        if (!isWhitespace(decodeAt(s, begin, &len))) break;
        begin += len;
    }
    size_t end = s.size();
    while (end > begin) {
        // Steps back to the first byte of the last code point. U+3000 is E3 80 80, so start moves
        // from 80 to E3 and decoding gives len 3, which reaches end exactly.
        size_t start = end - 1;
        while (start > begin && !isLeadByte(static_cast<unsigned char>(s[start]))) --start;
        size_t len = 0;
        char32_t c = decodeAt(s, start, &len);
        // A stray continuation byte after a space leads back to the space, whose length 1 falls
        // short of end; the loop stops and the byte is kept.
        if (start + len != end || !isWhitespace(c)) break;
        end = start;
    }
    return std::string(s.substr(begin, end - begin));
}

bool isBlank(std::string_view s) {
    for (size_t at = 0; at < s.size();) {
        size_t len = 0;
        if (!isWhitespace(decodeAt(s, at, &len))) return false;
        at += len;
    }
    return true;
}

std::string toLower(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out += static_cast<char>(g_ascii_tolower(static_cast<char>(b)));
            ++i;
            continue;
        }
        size_t len = 0;
        char32_t c = decodeAt(s, i, &len);
        if (c == 0xFFFFFFFF) {
            out += s[i];
        } else {
            // g_unichar_to_utf8 writes up to six bytes and no terminator, so the returned count
            // sets the length.
            char buf[6];
            gint n = g_unichar_to_utf8(g_unichar_tolower(c), buf);
            out.append(buf, static_cast<size_t>(n));
        }
        i += len;
    }
    return out;
}

std::vector<std::string> splitLines(std::string_view s) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\n' || s[i] == '\r') {
            lines.emplace_back(s.substr(start, i - start));
            // Skips the LF of a CRLF pair, which would otherwise add an empty line: "a\r\nb" gives
            // "a" and "b".
            if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    lines.emplace_back(s.substr(start));
    return lines;
}

bool isValidUtf8(std::string_view s) {
    // A NUL byte counts as invalid here, even though std::string_view can hold one.
    return g_utf8_validate_len(s.data(), static_cast<gsize>(s.size()), nullptr);
}

std::string makeValidUtf8(std::string_view s) {
    if (isValidUtf8(s)) return std::string(s);
    gchar* valid = g_utf8_make_valid(s.data(), static_cast<gssize>(s.size()));
    std::string out(valid);
    g_free(valid);
    return out;
}

std::string forDisplay(std::string_view s) { return makeValidUtf8(s); }

std::string forMarkup(std::string_view s) {
    // g_markup_escape_text passes invalid bytes through, and a title that is not valid UTF-8
    // fails to parse as markup and shows empty.
    const std::string valid = makeValidUtf8(s);
    gchar* escaped = g_markup_escape_text(valid.data(), static_cast<gssize>(valid.size()));
    std::string out(escaped);
    g_free(escaped);
    return out;
}

namespace {

// Byte offsets at which a grapheme cluster starts, plus the end.
std::vector<size_t> clusterStarts(const std::string& valid) {
    glong chars = g_utf8_strlen(valid.data(), static_cast<gssize>(valid.size()));
    // Pango fills one entry per code point plus one for the position after the last.
    std::vector<PangoLogAttr> attrs(static_cast<size_t>(chars) + 1);
    pango_get_log_attrs(valid.data(), static_cast<int>(valid.size()), -1,
                        pango_language_from_string("en"), attrs.data(),
                        static_cast<int>(attrs.size()));
    std::vector<size_t> starts;
    const char* p = valid.data();
    for (glong i = 0; i <= chars; ++i) {
        // The end is pushed exactly once, flagged or not. "e" followed by U+0301 is three bytes
        // but one cluster, giving {0, 3}; empty text gives {0}.
        if (attrs[static_cast<size_t>(i)].is_cursor_position || i == chars) {
            starts.push_back(static_cast<size_t>(p - valid.data()));
        }
        if (i < chars) p = g_utf8_next_char(p);
    }
    return starts;
}

}  // namespace

std::string graphemePrefix(std::string_view s, size_t n) {
    std::string valid = makeValidUtf8(s);
    auto starts = clusterStarts(valid);
    // starts[0] is 0 and the last entry is the end, so cluster k ends at starts[k + 1].
    if (n + 1 >= starts.size()) return valid;
    // For "abc" the starts are {0, 1, 2, 3}: n = 2 cuts at starts[2] = 2 and gives "ab", while n =
    // 3 has already returned the whole text.
    return valid.substr(0, starts[n]);
}

size_t graphemeCount(std::string_view s) {
    std::string valid = makeValidUtf8(s);
    auto starts = clusterStarts(valid);
    return starts.empty() ? 0 : starts.size() - 1;
}

void appendNumber(std::string& out, double value) {
    // The shortest form of a double takes at most 24 characters, so the buffer is large enough.
    std::array<char, 32> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    if (ec == std::errc{}) out.append(buffer.data(), end);
}

}  // namespace qv::text
