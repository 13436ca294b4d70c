#include "Services/GitHub/GitCredentials.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace qv {
namespace {

TEST(GitCredentialsTest, HeaderIsBasicOfAccessTokenUser) {
    // base64("x-access-token:ghp_abc") computed independently.
    EXPECT_EQ(git_credentials::authorizationHeader("ghp_abc"),
              "Authorization: Basic eC1hY2Nlc3MtdG9rZW46Z2hwX2FiYw==");
}

TEST(GitCredentialsTest, EnvironmentCarriesHeaderAndDisablesPrompts) {
    auto entries = git_credentials::environment("ghp_abc");
    std::map<std::string, std::string> env(entries.begin(), entries.end());
    EXPECT_EQ(env["GIT_CONFIG_COUNT"], "2");
    EXPECT_EQ(env["GIT_CONFIG_KEY_0"], "http.extraheader");
    EXPECT_EQ(env["GIT_CONFIG_VALUE_0"], git_credentials::authorizationHeader("ghp_abc"));
    EXPECT_EQ(env["GIT_CONFIG_KEY_1"], "credential.helper");
    EXPECT_EQ(env["GIT_CONFIG_VALUE_1"], "");
    EXPECT_EQ(env["GIT_TERMINAL_PROMPT"], "0");
}

TEST(GitCredentialsTest, MasksUrlCredentialsAndEchoesOfTheToken) {
    const std::string token = "ghp_SECRET123456";
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"fatal: unable to access 'https://x-access-token:abc@github.com/o/r.git/'",
         "fatal: unable to access 'https://x-access-token:***@github.com/o/r.git/'"},
        {"token ghp_SECRET123456 refused", "token *** refused"},
        {"header eC1hY2Nlc3MtdG9rZW46Z2hwX1NFQ1JFVDEyMzQ1Ng== seen", "header *** seen"},
        {"nothing secret here", "nothing secret here"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(git_credentials::mask(c.in, token), c.out);
    }
    EXPECT_EQ(git_credentials::mask("plain", ""), "plain");
}

// Git's error output is outside text of any length: a long run after the URL user once overflowed
// the stack of a backtracking matcher.
TEST(GitCredentialsTest, LongAndRepeatedRunsAreMaskedInOnePass) {
    const std::string token = "ghp_SECRET123456";
    struct Case {
        std::string name;
        std::string in;
        std::string out;
    };
    const std::string longRun(100'000, 'a');
    const Case cases[] = {
        {"a long run cut off before its @ is masked to the end", "x-access-token:" + longRun,
         "x-access-token:***"},
        {"a long run closed by @", "x-access-token:" + longRun + "@host x",
         "x-access-token:***@host x"},
        {"an empty user part is left", "x-access-token:@host", "x-access-token:@host"},
        {"the next credential after an empty one is still masked",
         "x-access-token:@a x-access-token:b@c", "x-access-token:@a x-access-token:***@c"},
        {"two credentials", "x-access-token:a@b x-access-token:c@d",
         "x-access-token:***@b x-access-token:***@d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(git_credentials::mask(c.in, token), c.out);
    }

    std::string echoes;
    std::string masked;
    for (int i = 0; i < 50'000; ++i) {
        echoes += token + " x-access-token:@ ";
        masked += "*** x-access-token:@ ";
    }
    EXPECT_EQ(git_credentials::mask(echoes, token), masked);
}

}  // namespace
}  // namespace qv
