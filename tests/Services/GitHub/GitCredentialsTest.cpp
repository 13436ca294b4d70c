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

}  // namespace
}  // namespace qv
