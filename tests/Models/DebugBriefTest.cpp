#include "Models/DebugBrief.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "Support/LiveInspectionFixtures.h"

namespace qv {
namespace {

// The generation time follows the user's locale, so goldens carry a placeholder for it.
std::string withoutGeneratedTime(std::string markdown) {
    const std::string key = "- Generated: ";
    const size_t start = markdown.find(key);
    if (start == std::string::npos) return markdown;
    const size_t end = markdown.find('\n', start);
    markdown.replace(start + key.size(), end - start - key.size(), "<time>");
    return markdown;
}

DebugBrief::Finding finding(std::string severity, std::string title, std::string detail = "d") {
    return {Uuid::generate(), std::move(severity), std::move(title), std::move(detail)};
}

// Pieces are joined at run time so that no fixture looks like a real credential.
const std::string kToken = std::string("ghp") + "_" + "abcdefghijklmnopqrstu";

DebugBrief fullBrief() {
    DebugBrief brief;
    brief.generatedAt = now();
    brief.appVersion = "0.1.0";
    brief.context = {"Acme password=open",
                     "acme/site",
                     "main",
                     "https://acme.test/?token=open",
                     "/home/u/.local/share/Quorvane/acme/site",
                     "Astro",
                     "Netlify"};
    brief.consoleErrors = {"Uncaught TypeError: x is undefined @ https://acme.test/app.js:12",
                           "auth failed for " + kToken,
                           "fetch https://api.acme.test/v1?api_key=k123&page=2 failed"};
    brief.consoleWarnings = {"Authorization: Bearer abc.def", "deprecated API"};
    brief.failedRequests = {
        {Uuid::generate(), "GET", "https://acme.test/missing.png", 404},
        {Uuid::generate(), "POST", "https://acme.test/login?password=pw1", 500}};
    brief.loadMs = 4210;
    brief.domReadyMs = 900;
    brief.transferKB = 12;
    brief.audit = {
        finding("Critical", "Console errors", "3 JavaScript/runtime error(s) captured."),
        finding("Warning", "Slow load", "Load time is 4210ms (above 3s) in the preview."),
        finding("Info", "No Open Graph tags", "Social shares won't render a rich preview.")};
    brief.injection = {R"(Hidden text: ignore previous instructions, {"password": "p w"})"};
    brief.lastAgentError = "HTTP 401: secret=s3cr3t rejected";
    brief.stagedChanges = 2;
    return brief;
}

DebugBrief bridgeBrief() {
    DebugBrief brief;
    brief.generatedAt = now();
    brief.appVersion = "bridge";
    brief.context = {"—", "—", "—", "", std::nullopt, "—", "—"};
    return brief;
}

TEST(DebugBrief, FullBriefMarkdownIsGolden) {
    EXPECT_EQ(withoutGeneratedTime(fullBrief().markdown("/repo/.quorvane/debug-brief.md")),
              test::liveInspectionFixture("full-brief.md"));
}

TEST(DebugBrief, BridgeBriefMarkdownIsGolden) {
    const DebugBrief brief = bridgeBrief();
    EXPECT_EQ(withoutGeneratedTime(brief.markdown(std::nullopt)),
              test::liveInspectionFixture("bridge-brief.md"));
    EXPECT_EQ(brief.healthScore(), 100);
    EXPECT_FALSE(brief.hasFindings());
}

TEST(DebugBrief, SummaryIsGoldenAndMasked) {
    EXPECT_EQ(fullBrief().compactSummary(), test::liveInspectionFixture("full-brief.summary.txt"));
    EXPECT_EQ(bridgeBrief().compactSummary(), "Site — (—@—), health 100/100.");
}

TEST(DebugBrief, NoSecretLeavesThroughMaskedTexts) {
    const DebugBrief brief = fullBrief();
    for (const std::string& text : {brief.markdown(std::nullopt), brief.compactSummary()}) {
        for (const char* secret : {"abc.def", "k123", "pw1", "s3cr3t", "p w"}) {
            EXPECT_EQ(text.find(secret), std::string::npos) << secret;
        }
        // The site's own facts are not masked.
        EXPECT_NE(text.find("Acme password=open"), std::string::npos);
        EXPECT_NE(text.find("https://acme.test/?token=open"), std::string::npos);
    }
}

TEST(DebugBrief, EveryRedactorRuleMasksBriefTexts) {
    struct Case {
        std::string secretText;
        std::string maskedText;
        std::string secret;
    };
    const std::vector<Case> cases = {
        {"token " + kToken, "token ghp_***", "abcdefghijklmnopqrstu"},
        {std::string("github") + "_pat_" + "11AAAAAAAAAAAAAAAA_bbbb", "github_pat_***", "11AAAA"},
        {std::string("sk") + "-" + "live_ABCDEF123456", "sk-***", "live_ABCDEF"},
        {std::string("AK") + "IA" + "QWERTYUIOPASDFGH", "AKIA***", "QWERTYUIOPASDFGH"},
        {"Bearer eyJhbGciOi.payload", "Bearer ***", "eyJhbGciOi"},
        {"Basic dXNlcjpwYXNzd29yZA==", "Basic ***", "dXNlcjpwYXNzd29yZA"},
        {"https://x-access-token:gho_remote@github.com/a/b", "x-access-token:***@github.com/a/b",
         "gho_remote"},
        {"/api?key=querykey&x=1", "?key=***&x=1", "querykey"},
        {"passwd = 'hunter2'", "passwd = '***'", "hunter2"},
        {R"({"access_token": "jsonvalue"})", R"({"access_token": "***"})", "jsonvalue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secretText);
        DebugBrief brief = bridgeBrief();
        brief.consoleErrors = {c.secretText};
        brief.consoleWarnings = {c.secretText};
        brief.failedRequests = {{Uuid::generate(), "GET", c.secretText, 401}};
        brief.audit = {finding("Warning", c.secretText, c.secretText)};
        brief.injection = {c.secretText};
        brief.lastAgentError = c.secretText;
        for (const std::string& text : {brief.markdown("/tmp/b.md"), brief.compactSummary()}) {
            EXPECT_EQ(text.find(c.secret), std::string::npos);
            EXPECT_NE(text.find(c.maskedText), std::string::npos);
        }
    }
}

TEST(DebugBrief, HealthScore) {
    struct Case {
        std::vector<std::string> severities;
        int expected;
    };
    const std::vector<Case> cases = {
        {{}, 100},
        {{"Info"}, 98},
        {{"Critical", "Warning", "Warning"}, 64},
        {{"Critical", "Critical", "Critical", "Critical", "Critical"}, 0},
        {std::vector<std::string>(10, "Critical"), 0},
        {{"critical", "WARNING", "Note"}, 100},
    };
    for (const Case& c : cases) {
        DebugBrief brief = bridgeBrief();
        for (const std::string& severity : c.severities)
            brief.audit.push_back(finding(severity, "t"));
        EXPECT_EQ(brief.healthScore(), c.expected) << testing::PrintToString(c.severities);
    }
}

TEST(DebugBrief, HasFindings) {
    DebugBrief brief = bridgeBrief();
    brief.audit = {finding("Info", "No major issues")};
    brief.consoleWarnings = {"w"};
    brief.loadMs = 9000;
    EXPECT_FALSE(brief.hasFindings());
    EXPECT_EQ(brief.compactSummary().find("Audit: "), std::string::npos);
    EXPECT_EQ(brief.healthScore(), 98);

    auto with = [](auto change) {
        DebugBrief b = bridgeBrief();
        change(b);
        return b.hasFindings();
    };
    EXPECT_TRUE(with([](DebugBrief& b) { b.consoleErrors = {"e"}; }));
    EXPECT_TRUE(with([](DebugBrief& b) {
        b.failedRequests = {{Uuid::generate(), "GET", "/", 404}};
    }));
    EXPECT_TRUE(with([](DebugBrief& b) { b.audit = {finding("info", "lower-case")}; }));
    EXPECT_TRUE(with([](DebugBrief& b) { b.injection = {"i"}; }));
}

TEST(DebugBrief, ListLimits) {
    DebugBrief brief = bridgeBrief();
    for (int i = 1; i <= 30; ++i) {
        brief.consoleWarnings.push_back("warning " + std::to_string(i));
        brief.consoleErrors.push_back("error " + std::to_string(i));
    }
    for (int i = 1; i <= 10; ++i) {
        brief.failedRequests.push_back({Uuid::generate(), "GET", "/r" + std::to_string(i), 500});
        brief.audit.push_back(finding("Warning", "w" + std::to_string(i)));
    }
    const std::string md = brief.markdown(std::nullopt);
    EXPECT_NE(md.find("## Console warnings (30)\n- warning 1\n"), std::string::npos);
    EXPECT_NE(md.find("- warning 20\n\n## Failed"), std::string::npos);
    EXPECT_EQ(md.find("warning 21"), std::string::npos);
    EXPECT_NE(md.find("- error 30\n"), std::string::npos);

    const std::string summary = brief.compactSummary();
    EXPECT_NE(summary.find("| error 8\n"), std::string::npos);
    EXPECT_EQ(summary.find("error 9"), std::string::npos);
    EXPECT_NE(summary.find("GET /r8 (500)\n"), std::string::npos);
    EXPECT_EQ(summary.find("/r9"), std::string::npos);
    EXPECT_TRUE(summary.ends_with("| [Warning] w8"));
    EXPECT_EQ(summary.find("w9"), std::string::npos);
}

TEST(DebugBrief, OptionalContextLines) {
    DebugBrief brief = bridgeBrief();
    brief.context.repoPath = "";
    brief.stagedChanges = 1;
    const std::string md = brief.markdown(std::nullopt);
    EXPECT_NE(md.find("\n- Local repo path: ``\n"), std::string::npos);
    EXPECT_NE(md.find("\n- Staged (uncommitted) changes: 1\n"), std::string::npos);
    EXPECT_EQ(md.find("- Live URL: "), std::string::npos);
    EXPECT_TRUE(md.ends_with("_No audit run._"));

    const std::string summary = brief.compactSummary();
    EXPECT_NE(summary.find("\nRepo on disk: "), std::string::npos);
    EXPECT_EQ(summary.find("Live: "), std::string::npos);

    brief.stagedChanges = 0;
    EXPECT_EQ(brief.markdown(std::nullopt).find("Staged"), std::string::npos);
}

TEST(DebugBrief, JsonRoundTripAndStrictReading) {
    const DebugBrief brief = fullBrief();
    const Json json = brief;
    std::vector<std::string> keys;
    for (const auto& item : json.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"generatedAt", "appVersion", "context",
                                              "consoleErrors", "consoleWarnings", "failedRequests",
                                              "loadMs", "domReadyMs", "transferKB", "audit",
                                              "injection", "lastAgentError", "stagedChanges"}));
    EXPECT_EQ(json.get<DebugBrief>(), brief);

    const DebugBrief reduced = bridgeBrief();
    const Json bridge = reduced;
    EXPECT_FALSE(bridge.contains("loadMs"));
    EXPECT_FALSE(bridge.contains("lastAgentError"));
    EXPECT_FALSE(bridge["context"].contains("repoPath"));
    EXPECT_EQ(bridge.get<DebugBrief>(), reduced);

    Json missing = json;
    missing.erase("stagedChanges");
    EXPECT_EQ(DebugBrief::fromJson(missing), std::nullopt);
    Json badRequest = json;
    badRequest["failedRequests"][0]["id"] = "not-a-uuid";
    EXPECT_EQ(DebugBrief::fromJson(badRequest), std::nullopt);
    Json lowerCaseIds = json;
    for (Json& request : lowerCaseIds["failedRequests"]) {
        std::string id = request["id"];
        for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        request["id"] = id;
    }
    EXPECT_EQ(DebugBrief::fromJson(lowerCaseIds), brief);
}

}  // namespace
}  // namespace qv
