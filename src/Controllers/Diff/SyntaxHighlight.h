#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "DesignSystem/Theme.h"

namespace qv {

// Colours for source text in the diff review: one regular expression per language finds
// comments, strings, numbers and keywords. Pure functions, safe on any thread.
struct SyntaxHighlight {
    SyntaxHighlight() = delete;

    enum class Lang { Html, Css, Js, JSON, Swift, Plain };
    enum class TokenKind { Plain, Comment, String, Number, Keyword };

    struct Token {
        std::string text;
        TokenKind kind = TokenKind::Plain;
        bool operator==(const Token&) const = default;
    };

    // Longer lines stay plain: a crafted line must not make a regular expression run away.
    static constexpr std::size_t kMaxLineBytes = 2000;

    // By the lower-cased extension of the path's last component.
    static Lang langFromPath(std::string_view path);
    // Tokens whose texts, joined, give back `text`. One plain token for plain text, an empty
    // text, a line over kMaxLineBytes, or when matching fails.
    static std::vector<Token> tokens(std::string_view text, Lang lang);
    // The colour of a kind (green comments, orange strings, blue numbers, purple keywords);
    // plain text takes the text colour.
    static AdaptiveColor color(TokenKind kind);
};

}  // namespace qv
