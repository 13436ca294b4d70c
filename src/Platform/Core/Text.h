#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv::text {

// Unicode White_Space, which includes U+000B and U+0085.
bool isWhitespace(char32_t c);

// Strips Unicode white space and line breaks from both ends. Invalid bytes are kept as they are.
std::string trim(std::string_view s);
// Whether `s` holds nothing but white space (as trim(s).empty(), without copying what it keeps).
bool isBlank(std::string_view s);

// The value of a hexadecimal digit, or -1.
constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The character a one-letter JSON escape stands for (b f n r t " \ /), or 0 for any other letter.
constexpr char jsonEscapeChar(char kind) {
    switch (kind) {
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        case '"':
        case '\\':
        case '/':
            return kind;
        default:
            return 0;
    }
}

// True when `s` holds an ASCII control character (a line break or a tab among them) or DEL:
// never part of a key or token, and never allowed in an HTTP header.
bool hasControlCharacter(std::string_view s);

// Strips spaces and tabs only, as header and field syntaxes do.
std::string_view trimSpacesAndTabs(std::string_view s);

// Per code point, independent of the process locale.
std::string toLower(std::string_view s);

// Splits at LF, CRLF and CR; "a\n" gives {"a", ""} and "" gives {""}.
std::vector<std::string> splitLines(std::string_view s);

// The first n user-perceived characters (grapheme clusters).
std::string graphemePrefix(std::string_view s, size_t n);
size_t graphemeCount(std::string_view s);

// Appends the shortest text that reads back as `value` ("0.25", "1e-07"), whatever the locale.
void appendNumber(std::string& out, double value);

bool isValidUtf8(std::string_view s);
// Replaces invalid sequences with U+FFFD.
std::string makeValidUtf8(std::string_view s);

// Text from outside (a path, a server's answer, a page) made fit for a label: valid UTF-8,
// invalid bytes replaced with U+FFFD. A GTK text API given invalid bytes shows nothing.
std::string forDisplay(std::string_view s);
// The same, escaped for a widget that reads its text as markup (a toast's title).
std::string forMarkup(std::string_view s);

}  // namespace qv::text
