#pragma once

#include "Platform/Core/Error.h"

#include <string>
#include <string_view>

namespace qv {

// Why a GitHub call failed. `Transport` carries the HTTP client's error unchanged; `InvalidJson`
// carries the JSON reader's own message. No case ever holds the token or the request URL.
struct GitHubError {
    enum class Kind {
        Http,         // status outside 200-299; `status` and the first 300 characters of the reply
        Decoding,     // `text` names what could not be read
        NotFound,     // `text` is the path; raised by callers, never by the client
        NoToken,      // the client was made without a token
        BadToken,     // the token holds a control character (a pasted line break); nothing sent
        InvalidName,  // `text` is an owner, repository, branch or path refused before any request
        Transport,    // `transport` is the HTTP client's error
        InvalidJson,  // `text` is the JSON reader's message
    };

    Kind kind = Kind::Decoding;
    int status = 0;
    std::string text;
    Error transport;

    static GitHubError http(int status, std::string text);
    static GitHubError decoding(std::string what);
    static GitHubError notFound(std::string path);
    static GitHubError noToken();
    static GitHubError badToken();
    static GitHubError invalidName(std::string value);
    static GitHubError fromTransport(Error error);
    static GitHubError json(std::string message);

    bool operator==(const GitHubError&) const = default;
};

// Why a token with a control character is refused, wherever it is met.
inline constexpr std::string_view kBadTokenText =
    "The GitHub token contains a line break or another control character. Paste it again in "
    "Settings \u2192 GitHub.";

// The text every screen shows for the error.
std::string userMessage(const GitHubError& error);

}  // namespace qv
