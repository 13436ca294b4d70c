#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// How git gets a GitHub token without it reaching the command line, the clone's configuration or
// an error text.
namespace qv::git_credentials {

// "Authorization: Basic " followed by the Base64 of "x-access-token:" and the token.
std::string authorizationHeader(std::string_view token);

// Environment entries for one git command. The header goes in through GIT_CONFIG_COUNT and
// friends: /proc/PID/environ is readable by the owner only, while the argument list is readable by
// every local user. Prompts are turned off so a refused token fails instead of waiting for input
// nobody can give.
std::vector<std::pair<std::string, std::string>> environment(std::string_view token);

// Masks a credential written into a URL ("x-access-token:...@", or to the end of a text cut short)
// and every echo of the token or of its Base64 form with "***". Linear in the text's length.
std::string mask(std::string_view text, std::string_view token);

}  // namespace qv::git_credentials
