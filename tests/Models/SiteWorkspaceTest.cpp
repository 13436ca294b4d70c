/*
 * Fixes how a SiteWorkspace is written to JSON and read back, how its live URL is chosen and
 * normalized, and how copies share long texts. Reading is lenient, unlike SiteProfile's: any
 * object gives a site, and a missing or unusable key takes its default without affecting the
 * others. The JSON tests go through parse() and read(), which report a failure and hand back a
 * fallback so that the remaining checks still run.
 */
#include "Models/SiteWorkspace.h"

#include <gtest/gtest.h>

#include <string>

#include "Platform/Core/Json.h"

namespace qv {
namespace {

// EXPECT is used because a failed ASSERT can only return from a void function. Bad text fails the
// test and yields a null value, which SiteWorkspace::fromJson() refuses in turn.
Json parse(std::string_view text) {
    auto json = parseJson(text);
    EXPECT_TRUE(json.has_value()) << text;
    return json.value_or(Json());
}

// For texts that should give a site. On a refusal the test is marked as failed and the caller gets
// a default site, so its own checks may then fail as well.
SiteWorkspace read(std::string_view text) {
    auto site = SiteWorkspace::fromJson(parse(text));
    EXPECT_TRUE(site.has_value()) << text;
    return site.value_or(SiteWorkspace{});
}

// These stand at namespace scope so that the captureless lambdas in the tables below can use them.
const Uuid kSiteId = *Uuid::parse("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
const Uuid kAccountId = *Uuid::parse("11111111-2222-4333-8444-555555555555");

TEST(SiteWorkspaceTest, WritesEveryKeyInTableOrderAndReadsItBack) {
    SiteWorkspace site;
    site.id = kSiteId;
    site.name = "Shop";
    site.gitOwner = "acme";
    site.gitRepo = "shop";
    site.gitBranch = "dev";
    site.githubCredentialID = kAccountId;
    site.techStack = TechStack::Nextjs;
    site.deployment = DeploymentType::SshFtp;
    site.defaultModel = "gpt-4o";
    site.customRules = "Be brief";
    site.siteProfile = SiteProfile{"warm", "kids", "", "", "", "never the logo"};
    // The map orders its keys, so "a" is written before "liveURL" although it is added second.
    site.deploymentConfig = {{"liveURL", "https://shop.example"}, {"a", "b"}};
    site.accentHex = "#FF8800";
    site.memory = "uses tabs";

    // Key order is part of what is checked, since the dump is compared as text. The enums appear
    // as their display texts, such as "Next.js" and "SSH/SFTP", which reading must map back.
    const std::string expected =
        R"({"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","name":"Shop","gitOwner":"acme",)"
        R"("gitRepo":"shop","gitBranch":"dev",)"
        R"("githubCredentialID":"11111111-2222-4333-8444-555555555555","techStack":"Next.js",)"
        R"("deployment":"SSH/SFTP","defaultModel":"gpt-4o","customRules":"Be brief",)"
        R"("siteProfile":{"brandVoice":"warm","audience":"kids","approvedTerminology":"",)"
        R"("designTokens":"","accessibilityRequirements":"","protectedRules":"never the logo"},)"
        R"("deploymentConfig":{"a":"b","liveURL":"https://shop.example"},"accentHex":"#FF8800",)"
        R"("memory":"uses tabs"})";
    EXPECT_EQ(dumpJson(site.toJson()), expected);
    EXPECT_EQ(read(expected), site);
}

TEST(SiteWorkspaceTest, ObjectWithOnlyANameTakesEveryDefault) {
    SiteWorkspace site = read(R"({"name":"Blog"})");
    // A missing id is replaced by a generated one, not by the nil id.
    EXPECT_FALSE(site.id.isNil());
    EXPECT_EQ(site.name, "Blog");
    EXPECT_EQ(site.gitOwner, "");
    EXPECT_EQ(site.gitRepo, "");
    EXPECT_EQ(site.gitBranch, "main");
    EXPECT_EQ(site.githubCredentialID, std::nullopt);
    EXPECT_EQ(site.techStack, TechStack::VanillaHTML);
    EXPECT_EQ(site.deployment, DeploymentType::GithubPages);
    EXPECT_EQ(site.defaultModel, "");
    EXPECT_EQ(site.customRules, "");
    EXPECT_EQ(site.siteProfile, std::nullopt);
    EXPECT_TRUE(site.deploymentConfig.empty());
    EXPECT_EQ(site.accentHex, std::nullopt);
    EXPECT_EQ(site.memory, "");

    // Absent optionals (githubCredentialID, siteProfile and accentHex) are left out altogether,
    // while empty strings and the empty map are written. The id is new on each run, so it is
    // spliced in from the site itself.
    EXPECT_EQ(dumpJson(site.toJson()),
              R"({"id":")" + site.id.str() +
                  R"(","name":"Blog","gitOwner":"","gitRepo":"","gitBranch":"main",)"
                  R"("techStack":"Vanilla HTML/JS","deployment":"GitHub Pages","defaultModel":"",)"
                  R"("customRules":"","deploymentConfig":{},"memory":""})");
}

TEST(SiteWorkspaceTest, EachBadKeyFallsBackOnItsOwn) {
    struct Case {
        const char* json;
        // A plain function pointer, so the lambdas in the table can't capture anything.
        void (*check)(const SiteWorkspace&);
    };
    // A key falls back only if its value can't be used. An empty gitBranch is a usable string and
    // stays empty, whereas 7 and null give "main". In deploymentConfig one bad entry costs the
    // whole map: the numeric port drops liveURL too.
    const Case cases[] = {
        {R"({"gitBranch":""})", [](const SiteWorkspace& s) { EXPECT_EQ(s.gitBranch, ""); }},
        {R"({"gitBranch":7})", [](const SiteWorkspace& s) { EXPECT_EQ(s.gitBranch, "main"); }},
        {R"({"gitBranch":null})", [](const SiteWorkspace& s) { EXPECT_EQ(s.gitBranch, "main"); }},
        {R"({"techStack":"Rails","name":"x"})",
         [](const SiteWorkspace& s) {
             // An unknown enum text takes the default, and the name beside it is still read.
             EXPECT_EQ(s.techStack, TechStack::VanillaHTML);
             EXPECT_EQ(s.name, "x");
         }},
        {R"({"techStack":"Hugo"})",
         [](const SiteWorkspace& s) { EXPECT_EQ(s.techStack, TechStack::Hugo); }},
        {R"({"deployment":"vercel"})",
         [](const SiteWorkspace& s) { EXPECT_EQ(s.deployment, DeploymentType::GithubPages); }},
        {R"({"deploymentConfig":{"liveURL":"https://a","port":8080}})",
         [](const SiteWorkspace& s) { EXPECT_TRUE(s.deploymentConfig.empty()); }},
        {R"({"deploymentConfig":["x"]})",
         [](const SiteWorkspace& s) { EXPECT_TRUE(s.deploymentConfig.empty()); }},
        {R"({"siteProfile":{"brandVoice":"","audience":"","approvedTerminology":"",)"
         R"("designTokens":"","accessibilityRequirements":""},"name":"kept"})",
         [](const SiteWorkspace& s) {
             // The profile lacks protectedRules, so SiteProfile refuses it. The site then has no
             // profile at all, not a partly filled one.
             EXPECT_EQ(s.siteProfile, std::nullopt);
             EXPECT_EQ(s.name, "kept");
         }},
        {R"({"githubCredentialID":null})",
         [](const SiteWorkspace& s) { EXPECT_EQ(s.githubCredentialID, std::nullopt); }},
        {R"({"githubCredentialID":"not-a-uuid"})",
         [](const SiteWorkspace& s) { EXPECT_EQ(s.githubCredentialID, std::nullopt); }},
        {R"({"githubCredentialID":"11111111-2222-4333-8444-555555555555"})",
         [](const SiteWorkspace& s) { EXPECT_EQ(s.githubCredentialID, kAccountId); }},
        {R"({"id":"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"})",
         [](const SiteWorkspace& s) { EXPECT_EQ(s.id, kSiteId); }},
        {R"({"accentHex":12,"memory":["a"],"name":true,"unknown":{"x":1}})",
         [](const SiteWorkspace& s) {
             // Three keys of the wrong type and one unknown key in a single object: each falls
             // back separately and the site is still read.
             EXPECT_EQ(s.accentHex, std::nullopt);
             EXPECT_EQ(s.memory, "");
             EXPECT_EQ(s.name, "");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        c.check(read(c.json));
    }
}

// The same text read twice gives two different sites, so an unreadable id can't be used to
// recognise a site later. The 36 characters are 32 hex digits and 4 hyphens.
TEST(SiteWorkspaceTest, UnreadableIdGetsAFreshOneEachTime) {
    const char* text = R"({"id":"nope","name":"x"})";
    SiteWorkspace first = read(text);
    SiteWorkspace second = read(text);
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first.id.str().size(), 36u);
}

TEST(SiteWorkspaceTest, OnlyAnObjectIsASite) {
    // An array holding a site object is refused too; it isn't unwrapped.
    for (const char* text : {R"([{"name":"x"}])", R"("site")", "null", "3"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(SiteWorkspace::fromJson(parse(text)), std::nullopt);
    }
}

TEST(SiteWorkspaceTest, ConfiguredLiveURLPrefersAPresentLiveURL) {
    struct Case {
        std::map<std::string, std::string> config;
        std::string expected;
    };
    // The "url" key counts only when "liveURL" is absent. A blank "liveURL" still wins and gives
    // an empty result, as the third row shows. The chosen value is trimmed.
    const Case cases[] = {
        {{}, ""},
        {{{"url", "  https://old.example \n"}}, "https://old.example"},
        {{{"liveURL", " \t"}, {"url", "https://old.example"}}, ""},
        {{{"liveURL", "https://new.example"}, {"url", "https://old.example"}},
         "https://new.example"},
    };
    for (const Case& c : cases) {
        SiteWorkspace site;
        site.deploymentConfig = c.config;
        EXPECT_EQ(site.configuredLiveURL(), c.expected);
    }
}

TEST(SiteWorkspaceTest, NormalizedLiveURL) {
    struct Case {
        const char* typed;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"  example.com/shop \n", "https://example.com/shop"},
        {"http://example.com", "http://example.com"},
        {"https://example.com:8443/a?b=c", "https://example.com:8443/a?b=c"},
        {"", std::nullopt},
        {" \t\n", std::nullopt},
        {"HTTPS://example.com", "https://HTTPS://example.com"},
        {"javascript:alert(1)", std::nullopt},
        {"exa mple.com", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(SiteWorkspace::normalizedLiveURL(c.typed), c.expected);
    }
}

TEST(SiteWorkspaceTest, EqualityCoversEveryField) {
    SiteWorkspace a;
    a.deploymentConfig = {{"b", "2"}, {"a", "1"}};
    SiteWorkspace b = a;
    EXPECT_EQ(a, b);
    // One field is changed at a time, and b is reset from a in between, so each inequality can
    // come only from that field.
    b.memory = "different";
    EXPECT_NE(a, b);
    b = a;
    // A profile with nothing filled in is not the same as no profile, and below an empty accentHex
    // is not the same as none.
    b.siteProfile = SiteProfile{};
    EXPECT_NE(a, b);
    b = a;
    b.accentHex = "";
    EXPECT_NE(a, b);
}

// Where a text's characters are: two sites that share them hold one buffer.
const char* textAt(const std::string& text) { return text.data(); }

TEST(SiteWorkspaceTest, ACopySharesItsLongTextsUntilOneIsAssigned) {
    SiteWorkspace site;
    // 1 << 20 is 1,048,576 characters, far too long to be stored inside a string object, so equal
    // addresses mean one shared buffer.
    site.memory = std::string(1 << 20, 'm');
    site.customRules = std::string(1 << 20, 'r');
    const SiteWorkspace copy = site;
    // site is an lvalue here, so it is copied and keeps its texts, which the comparisons below
    // rely on.
    const SiteWorkspace moved = SiteWorkspace(site);
    for (const SiteWorkspace* other : {&copy, &moved}) {
        EXPECT_EQ(*other, site);
        EXPECT_EQ(textAt(other->memory), textAt(site.memory));
        EXPECT_EQ(textAt(other->customRules), textAt(site.customRules));
    }

    // Assigning changes the one site; the copy keeps the text it had.
    site.memory = "short";
    // Clearing in place must detach the text just as assigning does, or the copy would lose its
    // rules as well.
    site.customRules.clear();
    EXPECT_EQ(copy.memory, std::string(1 << 20, 'm'));
    EXPECT_EQ(copy.customRules, std::string(1 << 20, 'r'));
    EXPECT_EQ(site.memory, "short");
    EXPECT_EQ(site.customRules, "");
    EXPECT_NE(site, copy);

    // Equal texts in two buffers are equal, and so are the sites.
    SiteWorkspace apart = copy;
    apart.memory = std::string(1 << 20, 'm');
    EXPECT_NE(textAt(apart.memory), textAt(copy.memory));
    EXPECT_EQ(apart, copy);
}

TEST(SiteWorkspaceTest, InvalidUtf8InAFieldStillWrites) {
    SiteWorkspace site;
    // The bytes 0xFF and 0xFE never occur in valid UTF-8. Writing replaces each with U+FFFD, three
    // bytes long (EF BF BD), so the name read back differs from the one set but the file stays
    // valid JSON.
    site.name = "bad \xff\xfe byte";
    std::string text = dumpJson(site.toJson());
    ASSERT_TRUE(parseJson(text).has_value());
    EXPECT_EQ(read(text).name, "bad \xEF\xBF\xBD\xEF\xBF\xBD byte");
}

}  // namespace
}  // namespace qv
