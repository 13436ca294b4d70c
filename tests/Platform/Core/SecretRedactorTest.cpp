#include "Platform/Core/SecretRedactor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace qv {
namespace {

struct RedactionCase {
    const char* name;
    std::string input;
    std::string expected;
};

// Secret-looking values are built from pieces so that no scanner mistakes a fixture for a leak.
const std::string kClassic = std::string("ghp") + "_" + "A1b2C3d4E5f6G7h8J9k0";
const std::string kFine = std::string("github") + "_pat_" + "11ABCDEFG_0123456789abcdef";
const std::string kVendor = std::string("sk") + "-" + "proj_abcDEF123-456";
const std::string kCloud = std::string("AK") + "IA" + "ABCDEFGHIJ123456";

TEST(SecretRedactor, MasksEveryRuleAndKeepsTheHarmlessPart) {
    const std::vector<RedactionCase> cases = {
        {"classic token in a sentence", "token " + kClassic + " leaked here",
         "token ghp_*** leaked here"},
        {"classic prefix with 15 characters", "ghp_abcdefghijklmno", "ghp_abcdefghijklmno"},
        {"classic prefix in capitals comes back lower-case", "GHP_ABCDEFGHIJKLMNOP", "ghp_***"},
        {"fine-grained token", "use " + kFine, "use github_pat_***"},
        {"vendor secret key", "key=" + kVendor, "key=sk-***"},
        {"vendor prefix with 11 characters", "sk-abcdefghijk", "sk-abcdefghijk"},
        {"cloud key id", "id " + kCloud + " end", "id AKIA*** end"},
        {"cloud key id in lower case", "akiaabcdefghij123456", "akiaabcdefghij123456"},
        {"cloud key id with 17 characters masks 16", kCloud + "7", "AKIA***7"},
        {"bearer header", "Authorization: Bearer abc.def-ghi", "Authorization: *** ***"},
        {"bearer up to a comma", "bearer xyz, next", "bearer ***, next"},
        {"basic credential", "Basic dXNlcjpwYXNz== rest", "Basic *** rest"},
        {"git remote", "https://x-access-token:s3cr3tvalue@github.com/o/r.git",
         "https://x-access-token:***@github.com/o/r.git"},
        {"query token keeps other parameters", "GET /api?token=abc123&page=2 HTTP",
         "GET /api?token=***&page=2 HTTP"},
        {"query password", "https://a.b/login?user=me&password=hunter2",
         "https://a.b/login?user=me&password=***"},
        {"query api key with hyphen", "/x?api-key=zzz", "/x?api-key=***"},
        {"object literal with unquoted key", R"({password: "hunter2"})", R"({password: "***"})"},
        {"assignment", "SECRET=abc; other", "SECRET=***; other"},
        {"JSON-quoted key", R"({"password": "hunter 2", "user": "me"})",
         R"({"password": "***", "user": "me"})"},
        {"JSON-quoted key with escaped quote", R"({"api_key":"a\"b"})", R"({"api_key":"***"})"},
        {"JSON-quoted token, compact", R"({"token":"abc","n":1})", R"({"token":"***","n":1})"},
        {"already masked value stays as it is", "password=*** and token: ***",
         "password=*** and token: ***"},
        {"nothing secret", "Uncaught TypeError: x is undefined @ app.js:12",
         "Uncaught TypeError: x is undefined @ app.js:12"},
        {"empty text", "", ""},
    };
    for (const RedactionCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SecretRedactor::redact(c.input), c.expected);
    }
}

// Many matches in a long text: a matcher that checks the whole text again at every match costs
// the square of its length; the rules read it once each. A value of a megabyte is masked whole.
TEST(SecretRedactor, ManyMatchesAndLongValuesAreMaskedInOnePass) {
    std::string many;
    std::string masked;
    for (int i = 0; i < 60'000; ++i) {
        many += "token=abc \u00e9 ";
        masked += "token=*** \u00e9 ";
    }
    EXPECT_EQ(SecretRedactor::redact(many), masked);
    const std::string longValue = R"({"password": ")" + std::string(1'000'000, 'p') + R"("})";
    EXPECT_EQ(SecretRedactor::redact(longValue), R"({"password": "***"})");
}

TEST(SecretRedactor, ListKeepsLengthAndOrder) {
    EXPECT_TRUE(SecretRedactor::redact(std::vector<std::string>{}).empty());
    const std::vector<std::string> out =
        SecretRedactor::redact(std::vector<std::string>{"a", "password=x", "", "b"});
    EXPECT_EQ(out, (std::vector<std::string>{"a", "password=***", "", "b"}));
}

TEST(SecretRedactor, CompilesEveryRule) { EXPECT_EQ(SecretRedactor::compiled().size(), 10u); }

TEST(SecretRedactor, InvalidUtf8StillGetsMasked) {
    const std::string text = std::string("\xff\xfe bad ") + "password=hunter2";
    const std::string out = SecretRedactor::redact(text);
    EXPECT_EQ(out.find("hunter2"), std::string::npos);
    EXPECT_NE(out.find("password=***"), std::string::npos);
}

TEST(SecretRedactor, SharedAcrossThreads) {
    std::vector<std::thread> threads;
    std::vector<std::string> results(8);
    for (size_t i = 0; i < results.size(); ++i) {
        threads.emplace_back([&results, i] { results[i] = SecretRedactor::redact("token=abc"); });
    }
    for (std::thread& t : threads) t.join();
    for (const std::string& r : results) EXPECT_EQ(r, "token=***");
}

// A worker may still be redacting (a brief being written) while the program exits; the rules
// must still be there for it.
[[noreturn]] void redactForever(std::atomic<int>& started) {
#if defined(__SANITIZE_ADDRESS__)
    // Exit finds this thread mid-match; what a match holds then is no leak.
    __lsan_disable();
#endif
    ++started;
    for (;;) (void)SecretRedactor::redact("Authorization: Bearer abc token=abc");
}

TEST(SecretRedactor, AWorkerStillRedactingWhileTheProgramExitsFindsTheRules) {
    // A child of its own: a forked one inherits the memory of threads earlier tests started,
    // without the threads, and the leak check at exit counts that memory as lost.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atomic<int> started{0};
            for (int i = 0; i < 4; ++i) {
                std::thread([&started] { redactForever(started); }).detach();
            }
            while (started < 4) std::this_thread::yield();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qv
