/*
 * Builds the error values for GitHub calls and turns them into text for the user. Each factory
 * sets the kind together with the fields that kind uses and leaves the others empty or zero. The
 * initialisers are positional (kind, status, text, transport), so reordering the struct's members
 * means changing every factory.
 */
#include "Services/GitHub/GitHubError.h"

#include <utility>

namespace qv {

GitHubError GitHubError::http(int status, std::string text) {
    return GitHubError{Kind::Http, status, std::move(text), {}};
}

GitHubError GitHubError::decoding(std::string what) {
    return GitHubError{Kind::Decoding, 0, std::move(what), {}};
}

GitHubError GitHubError::notFound(std::string path) {
    return GitHubError{Kind::NotFound, 0, std::move(path), {}};
}

GitHubError GitHubError::noToken() { return GitHubError{Kind::NoToken, 0, {}, {}}; }

GitHubError GitHubError::badToken() { return GitHubError{Kind::BadToken, 0, {}, {}}; }

GitHubError GitHubError::invalidName(std::string value) {
    return GitHubError{Kind::InvalidName, 0, std::move(value), {}};
}

// The status is copied out before the error is moved; braced initialisers run left to right, which
// makes this order dependable.
GitHubError GitHubError::fromTransport(Error error) {
    return GitHubError{Kind::Transport, error.httpStatus, {}, std::move(error)};
}

GitHubError GitHubError::json(std::string message) {
    return GitHubError{Kind::InvalidJson, 0, std::move(message), {}};
}

// Every kind returns inside the switch, so the empty string at the end is reached only by a value
// outside the enum.
std::string userMessage(const GitHubError& error) {
    switch (error.kind) {
        case GitHubError::Kind::Http:
            return "GitHub error " + std::to_string(error.status) + ": " + error.text;
        case GitHubError::Kind::Decoding:
            return "Couldn't read GitHub response: " + error.text;
        case GitHubError::Kind::NotFound:
            return "Not found: " + error.text;
        case GitHubError::Kind::NoToken:
            return "No GitHub token. Add one in Settings \u2192 GitHub.";
        case GitHubError::Kind::BadToken:
            return std::string(kBadTokenText);
        case GitHubError::Kind::InvalidName:
            return "Not a valid GitHub name or repository path: " + error.text;
        case GitHubError::Kind::Transport:
            // The text comes from the error code alone; the transport error's detail is not shown.
            return std::string(userMessage(error.transport.code));
        case GitHubError::Kind::InvalidJson:
            return error.text;
    }
    return {};
}

}  // namespace qv
