/*
 * Covers the prompt text and JSON form of SiteProfile, and the display name and JSON form of
 * GitHubCredential. Both are read strictly: a missing or wrongly typed required field refuses the
 * whole record instead of falling back to a default. Blank profile fields are left out of the
 * prompt, while the values that are kept go in exactly as typed.
 */
#include "Models/SiteProfile.h"

#include <gtest/gtest.h>

#include "Models/GitHubCredential.h"

namespace qv {
namespace {

TEST(SiteProfileTest, PromptContextKeepsNonBlankFieldsInOrderUntrimmed) {
    SiteProfile profile;
    profile.audience = "  parents of toddlers ";
    EXPECT_FALSE(profile.isEmpty());
    // The three spaces are one from the label and two from the value, which is not trimmed.
    EXPECT_EQ(profile.promptContext(), "- Audience:   parents of toddlers ");

    // The fields are assigned out of order on purpose: the output follows a fixed order, with
    // brand voice before audience. The whitespace-only design tokens add no line, and no newline
    // follows the last one.
    profile.protectedRules = "the footer";
    profile.brandVoice = "calm";
    profile.designTokens = "\n\t ";
    EXPECT_EQ(profile.promptContext(),
              "- Brand voice: calm\n- Audience:   parents of toddlers \n"
              "- Never change without explicit approval: the footer");
}

TEST(SiteProfileTest, BlankProfileIsEmpty) {
    // Blank means more than ASCII spaces: the no-break space, the line separator, the vertical tab
    // and the next-line character count too.
    SiteProfile profile{" ", "\t", "\n", "\u00a0", "\u2028", "\v\u0085"};
    EXPECT_TRUE(profile.isEmpty());
    EXPECT_EQ(profile.promptContext(), "");
    EXPECT_TRUE(SiteProfile{}.isEmpty());
}

TEST(SiteProfileTest, ReadsStrictly) {
    // The text is compact and in the order toJson() writes its keys, so it can also serve as the
    // expected dump.
    const char* complete =
        R"({"brandVoice":"a","audience":"b","approvedTerminology":"c","designTokens":"d",)"
        R"("accessibilityRequirements":"e","protectedRules":"f"})";
    auto profile = SiteProfile::fromJson(*parseJson(complete));
    ASSERT_TRUE(profile);
    EXPECT_EQ(*profile, (SiteProfile{"a", "b", "c", "d", "e", "f"}));
    EXPECT_EQ(dumpJson(profile->toJson()), complete);

    // In turn: protectedRules is missing, audience is null, brandVoice is a number, and the value
    // is not an object. Each text must still be valid JSON, because the parse result is
    // dereferenced unchecked.
    for (const char* text : {
             R"({"brandVoice":"a","audience":"b","approvedTerminology":"c","designTokens":"d",)"
             R"("accessibilityRequirements":"e"})",
             R"({"brandVoice":"a","audience":null,"approvedTerminology":"c","designTokens":"d",)"
             R"("accessibilityRequirements":"e","protectedRules":"f"})",
             R"({"brandVoice":1,"audience":"b","approvedTerminology":"c","designTokens":"d",)"
             R"("accessibilityRequirements":"e","protectedRules":"f"})",
             R"([])",
         }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(SiteProfile::fromJson(*parseJson(text)), std::nullopt);
    }
}

TEST(GitHubCredentialTest, DisplayName) {
    struct Case {
        std::string label;
        std::optional<std::string> login;
        std::string expected;
    };
    // The login wins unless it is absent or empty, then the label, then the fixed text. Only an
    // empty label is passed over; three spaces are kept as they are.
    const Case cases[] = {
        {"Work", "octocat", "octocat"},       {"Work", "", "Work"},
        {"Work", std::nullopt, "Work"},       {"", "", "GitHub account"},
        {"", std::nullopt, "GitHub account"}, {"   ", std::nullopt, "   "},
    };
    for (const Case& c : cases) {
        GitHubCredential account{Uuid::generate(), c.label, c.login};
        EXPECT_EQ(account.displayName(), c.expected);
    }
}

TEST(GitHubCredentialTest, JsonForm) {
    // The id is parsed from lower case and written in upper case. An absent login is left out of
    // the object rather than written as null.
    GitHubCredential account{*Uuid::parse("abcdef01-2345-4678-9abc-def012345678"), "Work",
                             std::nullopt};
    EXPECT_EQ(dumpJson(account.toJson()),
              R"({"id":"ABCDEF01-2345-4678-9ABC-DEF012345678","label":"Work"})");
    account.login = "octo";
    EXPECT_EQ(dumpJson(account.toJson()),
              R"({"id":"ABCDEF01-2345-4678-9ABC-DEF012345678","label":"Work","login":"octo"})");
    EXPECT_EQ(GitHubCredential::fromJson(account.toJson()), account);

    struct Case {
        const char* json;
        bool readable;
    };
    // A null login reads as absent, but a login of the wrong type refuses the record. Unknown keys
    // are ignored. The fourth row's id is one digit short.
    const Case cases[] = {
        {R"({"id":"abcdef01-2345-4678-9abc-def012345678","label":"W","login":null})", true},
        {R"({"id":"abcdef01-2345-4678-9abc-def012345678","label":"W","extra":1})", true},
        {R"({"id":"abcdef01-2345-4678-9abc-def012345678"})", false},
        {R"({"id":"abcdef01-2345-4678-9abc-def01234567","label":"W"})", false},
        {R"({"label":"W"})", false},
        {R"({"id":"abcdef01-2345-4678-9abc-def012345678","label":"W","login":5})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(GitHubCredential::fromJson(*parseJson(c.json)).has_value(), c.readable);
    }
}

}  // namespace
}  // namespace qv
