/*
 * Cuts one piece of source text into coloured tokens with a regular expression chosen by file
 * extension. Each expression is a choice between four capturing groups, and the number of the
 * group that took part in a match gives the token its kind. tokens() walks the matches from left
 * to right and fills the gaps between them with plain tokens, so no byte is lost. Text that cannot
 * or should not be matched comes back as one plain token.
 */
#include "Controllers/Diff/SyntaxHighlight.h"

#include <glib.h>

#include <array>
#include <initializer_list>
#include <string>

#include "DesignSystem/Color.h"
#include "Platform/Core/GObjectPtr.h"
#include "Platform/Core/Text.h"

namespace qv {

namespace {

constexpr std::initializer_list<const char*> kJsKeywords{
    "const", "let",    "var",    "function", "return",  "if",      "else",      "for",
    "while", "import", "export", "from",     "default", "class",   "extends",   "new",
    "this",  "async",  "await",  "true",     "false",   "null",    "undefined", "typeof",
    "in",    "of",     "switch", "case",     "break",   "continue"};
constexpr std::initializer_list<const char*> kSwiftKeywords{
    "let",    "var",     "func",   "return",   "if",       "else",      "for",   "while",
    "import", "struct",  "class",  "enum",     "protocol", "extension", "guard", "self",
    "true",   "false",   "nil",    "in",       "switch",   "case",      "break", "continue",
    "public", "private", "static", "override", "async",    "await",     "throws"};
constexpr std::initializer_list<const char*> kCssKeywords{"important"};

// Builds one capturing group of whole words: "let" and "var" give (\b(?:let|var)\b), which finds
// "let" in "let x" but not in "letter". An empty list still gives a group, because tokens() relies
// on the group count.
std::string keywordGroup(std::initializer_list<const char*> words) {
    if (words.size() == 0) return "(_)";
    std::string group = "(\\b(?:";
    bool first = true;
    for (const char* word : words) {
        if (!first) group += "|";
        first = false;
        group += gobj::takeString(g_regex_escape_string(word, -1));
    }
    return group + ")\\b)";
}

// The four parts must stay in this order, as tokens() maps groups 1 to 4 to comment, string,
// number and keyword. Matching takes the leftmost start, so in "a // b" with its quotes the string
// begins first and the slashes inside it do not start a comment.
std::string pattern(SyntaxHighlight::Lang lang) {
    using L = SyntaxHighlight::Lang;
    std::string comment;
    switch (lang) {
        case L::Html:
            comment = "(<!--[\\s\\S]*?-->)";
            break;
        case L::Css:
        case L::Js:
        case L::Swift:
            comment = "(/\\*[\\s\\S]*?\\*/|//[^\\n]*)";
            break;
        case L::JSON:
        case L::Plain:
            comment = "(_)";
            break;
    }
    // A backslash is consumed together with the character after it, so an escaped quote does not
    // end the string. A quote without a partner does not match, and the scan goes on behind it.
    const std::string strings =
        "(\"(?:\\\\.|[^\"\\\\])*\"|'(?:\\\\.|[^'\\\\])*'|`(?:\\\\.|[^`\\\\])*`)";
    // The word boundaries take 3.14 as one number and leave the digit in "v2" alone, since a
    // letter stands directly before it.
    const std::string numbers = "(\\b\\d+(?:\\.\\d+)?\\b)";
    std::string keywords;
    switch (lang) {
        case L::Css:
            keywords = keywordGroup(kCssKeywords);
            break;
        case L::Js:
            keywords = keywordGroup(kJsKeywords);
            break;
        case L::Swift:
            keywords = keywordGroup(kSwiftKeywords);
            break;
        case L::Html:
        case L::JSON:
        case L::Plain:
            keywords = "(_)";
            break;
    }
    return comment + "|" + strings + "|" + numbers + "|" + keywords;
}

// Compiled once per language; GRegex matching is safe from several threads.
GRegex* regexFor(SyntaxHighlight::Lang lang) {
    // A function-local static is initialised once even when several threads arrive together. The
    // array is indexed by the value of Lang, so a new language needs a larger array and loop
    // bound. The slot of Plain stays null, as does one whose pattern fails to compile.
    static const std::array<GRegex*, 6> compiled = [] {
        std::array<GRegex*, 6> out{};
        for (int i = 0; i < 6; ++i) {
            const auto language = static_cast<SyntaxHighlight::Lang>(i);
            if (language == SyntaxHighlight::Lang::Plain) continue;
            out[i] = g_regex_new(pattern(language).c_str(), G_REGEX_OPTIMIZE,
                                 static_cast<GRegexMatchFlags>(0), nullptr);
        }
        return out;
    }();
    return compiled[static_cast<int>(lang)];
}

std::vector<SyntaxHighlight::Token> plain(std::string_view text) {
    return {SyntaxHighlight::Token{std::string(text), SyntaxHighlight::TokenKind::Plain}};
}

}  // namespace

SyntaxHighlight::Lang SyntaxHighlight::langFromPath(std::string_view path) {
    std::string_view name = path;
    // Directories are cut off first, so that a dot in one of them does not count: "a.js/README"
    // has no extension and is Plain, while "src/app.test.TS" gives "ts" and so Js.
    if (std::size_t slash = name.rfind('/'); slash != std::string_view::npos) {
        name = name.substr(slash + 1);
    }
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return Lang::Plain;
    const std::string extension = text::toLower(name.substr(dot + 1));
    struct Row {
        std::array<const char*, 6> extensions;
        Lang lang;
    };
    static constexpr Row table[] = {
        {{"html", "htm", "svg", "xml", "astro", "svelte"}, Lang::Html},
        {{"css", "scss"}, Lang::Css},
        {{"js", "jsx", "ts", "tsx", "mjs"}, Lang::Js},
        {{"json"}, Lang::JSON},
        {{"swift"}, Lang::Swift},
    };
    for (const Row& row : table) {
        for (const char* candidate : row.extensions) {
            // Rows with fewer than six extensions are padded with null pointers, and comparing a
            // std::string with null is undefined.
            if (candidate != nullptr && extension == candidate) return row.lang;
        }
    }
    return Lang::Plain;
}

std::vector<SyntaxHighlight::Token> SyntaxHighlight::tokens(std::string_view text, Lang lang) {
    // GRegex expects valid UTF-8 unless told otherwise, so other bytes must not reach it. The
    // cheap tests come first and the scan of the whole text last.
    if (lang == Lang::Plain || text.empty() || text.size() > kMaxLineBytes ||
        !text::isValidUtf8(text)) {
        return plain(text);
    }
    GRegex* regex = regexFor(lang);
    if (regex == nullptr) return plain(text);

    std::vector<Token> out;
    std::size_t cursor = 0;
    GMatchInfo* rawInfo = nullptr;
    gobj::OutError error;
    // The length is passed because a string_view need not end in a null byte. The match info
    // refers to this text without copying it, so the text must stay alive through the loop.
    g_regex_match_full(regex, text.data(), static_cast<gssize>(text.size()), 0,
                       static_cast<GRegexMatchFlags>(0), &rawInfo, error.out());
    // Set even when nothing matched, and freed however the loop ends.
    gobj::MatchInfoPtr matches(rawInfo);
    GMatchInfo* info = matches.get();
    while (!error && g_match_info_matches(info)) {
        int start = 0;
        int end = 0;
        g_match_info_fetch_pos(info, 0, &start, &end);
        // The offsets are bytes, as in the string_view. For Js, "let x = 1" gives the keyword
        // "let", the plain text " x = " and the number "1".
        if (static_cast<std::size_t>(start) > cursor) {
            out.push_back(
                Token{std::string(text.substr(cursor, start - cursor)), TokenKind::Plain});
        }
        TokenKind kind = TokenKind::Plain;
        const TokenKind kinds[] = {TokenKind::Comment, TokenKind::String, TokenKind::Number,
                                   TokenKind::Keyword};
        for (int group = 1; group <= 4; ++group) {
            int groupStart = -1;
            int groupEnd = -1;
            // A group that took no part in the match has no position, so the first one with a
            // start of 0 or more is the alternative that matched.
            if (g_match_info_fetch_pos(info, group, &groupStart, &groupEnd) && groupStart >= 0) {
                kind = kinds[group - 1];
                break;
            }
        }
        out.push_back(Token{std::string(text.substr(start, end - start)), kind});
        cursor = static_cast<std::size_t>(end);
        // Each alternative consumes at least one character, so the loop moves forward. An error
        // here ends it, and the tokens gathered so far are then given up for one plain token.
        g_match_info_next(info, error.out());
    }
    if (error) return plain(text);
    if (cursor < text.size()) {
        out.push_back(Token{std::string(text.substr(cursor)), TokenKind::Plain});
    }
    return out;
}

AdaptiveColor SyntaxHighlight::color(TokenKind kind) {
    // The desktop's usual syntax colours, each with a lighter form for dark backgrounds.
    switch (kind) {
        case TokenKind::Comment:
            return AdaptiveColor{Color::rgb(0x248A3D), Color::rgb(0x30D158)};
        case TokenKind::String:
            return AdaptiveColor{Color::rgb(0xC93400), Color::rgb(0xFF9F0A)};
        case TokenKind::Number:
            return AdaptiveColor{Color::rgb(0x0040DD), Color::rgb(0x409CFF)};
        case TokenKind::Keyword:
            return AdaptiveColor{Color::rgb(0x8944AB), Color::rgb(0xDA8FFF)};
        case TokenKind::Plain:
            return Theme::adaptive(Theme::textPrimary);
    }
    return Theme::adaptive(Theme::textPrimary);
}

}  // namespace qv
