/*
 * Checks the highlighter that splits one line of source into coloured tokens. The language is
 * chosen from the file's path, and the tokens must cover the input without gaps, so that joining
 * their texts gives the line back byte for byte. Tables fix the colours for typical lines, while
 * random and crafted lines test the rejoining rule and the length bound above which a line stays
 * plain.
 */
#include "Controllers/Diff/SyntaxHighlight.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace qv {
namespace syntax_highlight_test {

using L = SyntaxHighlight::Lang;
using K = SyntaxHighlight::TokenKind;
using T = SyntaxHighlight::Token;

// Joins the texts alone, ignoring the kinds, so a lost, doubled or reordered byte shows up as a
// difference from the input.
std::string joined(const std::vector<T>& tokens) {
    std::string out;
    for (const T& t : tokens) out += t.text;
    return out;
}

TEST(SyntaxHighlight, LanguageFromTheExtension) {
    // Only the part after the last dot of the file name counts, whatever its case. "dir.css/file"
    // is plain because its dot belongs to the directory, and "archive.tar.gz" because "gz" is no
    // known language. Related formats share a language: svg goes to Html, scss to Css and tsx to
    // Js.
    const std::pair<const char*, L> cases[] = {
        {"Pages/Index.HTML", L::Html}, {"site.scss", L::Css},        {"app.mjs", L::Js},
        {"README.md", L::Plain},       {"Makefile", L::Plain},       {"icons/logo.svg", L::Html},
        {"src/App.tsx", L::Js},        {"data.json", L::JSON},       {"View.swift", L::Swift},
        {"dir.css/file", L::Plain},    {"archive.tar.gz", L::Plain},
    };
    for (const auto& [path, lang] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(SyntaxHighlight::langFromPath(path), lang);
    }
}

TEST(SyntaxHighlight, TokensByKind) {
    struct Case {
        const char* name;
        L lang;
        std::string text;
        std::vector<T> expected;
    };
    // Text that matches no rule is gathered into a single Plain token up to the next match, and an
    // empty line still gives one empty token. The string in the declaration row is matched first,
    // so the "//" of its address starts no comment. In "10px" and "b2" the digits touch letters
    // and are not numbers. A comment without its closing mark gets no colour.
    const Case cases[] = {
        {"empty", L::Js, "", {{"", K::Plain}}},
        {"plain language", L::Plain, "const x = 1", {{"const x = 1", K::Plain}}},
        {"js declaration with a comment",
         L::Js,
         "const url = \"https://a.b\"; // home",
         {{"const", K::Keyword},
          {" url = ", K::Plain},
          {"\"https://a.b\"", K::String},
          {"; ", K::Plain},
          {"// home", K::Comment}}},
        {"css important",
         L::Css,
         "color: red !important;",
         {{"color: red !", K::Plain}, {"important", K::Keyword}, {";", K::Plain}}},
        {"numbers need word boundaries",
         L::Js,
         "3.14 10px b2",
         {{"3.14", K::Number}, {" 10px b2", K::Plain}}},
        {"keywords match whole words and case",
         L::Js,
         "constant Const",
         {{"constant Const", K::Plain}}},
        {"html underscore",
         L::Html,
         "<a_b>",
         {{"<a", K::Plain}, {"_", K::Keyword}, {"b>", K::Plain}}},
        {"json underscore",
         L::JSON,
         "{\"a_b\": x_y}",
         {{"{", K::Plain},
          {"\"a_b\"", K::String},
          {": x", K::Plain},
          {"_", K::Comment},
          {"y}", K::Plain}}},
        {"escaped quote inside a string",
         L::Js,
         "'it\\'s' 2",
         {{"'it\\'s'", K::String}, {" ", K::Plain}, {"2", K::Number}}},
        {"html comment",
         L::Html,
         "<!-- note --> <p>",
         {{"<!-- note -->", K::Comment}, {" <p>", K::Plain}}},
        {"swift",
         L::Swift,
         "guard let x else { return nil }",
         {{"guard", K::Keyword},
          {" ", K::Plain},
          {"let", K::Keyword},
          {" x ", K::Plain},
          {"else", K::Keyword},
          {" { ", K::Plain},
          {"return", K::Keyword},
          {" ", K::Plain},
          {"nil", K::Keyword},
          {" }", K::Plain}}},
        {"unclosed block comment stays plain", L::Css, "/* open", {{"/* open", K::Plain}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SyntaxHighlight::tokens(c.text, c.lang), c.expected);
    }
}

TEST(SyntaxHighlight, TokensAlwaysRejoinToTheInput) {
    // The fixed seed makes each run test the same lines, so a failure can be repeated; the trace
    // prints the line itself.
    std::mt19937 random(11);
    // Mostly quotes, comment marks and escapes, so that short random lines often open, close or
    // break a token. The last letter is two bytes and the loop picks single bytes, which is how
    // half a character can get in.
    const std::string alphabet = "\"'`\\/*<!->_ab1.\n\t\u00E9";
    for (L lang : {L::Html, L::Css, L::Js, L::JSON, L::Swift}) {
        for (int round = 0; round < 300; ++round) {
            std::string text;
            // Lengths run from 0 to 59, so empty lines are covered too.
            const int length = static_cast<int>(random() % 60);
            for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
            // A cut UTF-8 sequence may appear; it must come back untouched too.
            SCOPED_TRACE(text);
            EXPECT_EQ(joined(SyntaxHighlight::tokens(text, lang)), text);
        }
    }
    // Crafted lines: just under the length bound they are matched and still rejoin; over it
    // they stay one plain token.
    for (const char* piece : {"/*", "\"\\", "'", "<!--"}) {
        // Repeated openers without a proper close are hard on a matcher that searches ahead from
        // each one. The margin of 4 is the length of the longest piece, "<!--", so no addition can
        // pass the bound.
        std::string underBound;
        while (underBound.size() + 4 <= SyntaxHighlight::kMaxLineBytes) underBound += piece;
        for (L lang : {L::Html, L::Css, L::Js}) {
            SCOPED_TRACE(piece);
            EXPECT_EQ(joined(SyntaxHighlight::tokens(underBound, lang)), underBound);
        }
    }
    // 20,000 bytes of comment openers. Comparing the whole token list, not just the joined text,
    // shows that the line was not split at all.
    std::string crafted;
    for (int i = 0; i < 10'000; ++i) crafted += "/*";
    EXPECT_EQ(SyntaxHighlight::tokens(crafted, L::Css), (std::vector<T>{{crafted, K::Plain}}));
}

}  // namespace syntax_highlight_test
}  // namespace qv
