/*
 * Builds the errors of local clone work and words them for the user. Each factory fills the kind
 * and at most one of text and cause, by position, so the initialisers depend on the member order
 * of the struct.
 */
#include "Services/GitHub/LocalWorkspaceError.h"

#include "Services/GitHub/GitHubError.h"

#include <utility>

namespace qv {

LocalWorkspaceError LocalWorkspaceError::failed(std::string gitOutput) {
    return LocalWorkspaceError{Kind::Failed, std::move(gitOutput), {}};
}

LocalWorkspaceError LocalWorkspaceError::gitMissing() {
    return LocalWorkspaceError{Kind::GitMissing, {}, {}};
}

LocalWorkspaceError LocalWorkspaceError::invalidName(std::string value) {
    return LocalWorkspaceError{Kind::InvalidName, std::move(value), {}};
}

// Keeps the underlying error whole, because the message below needs both its detail and its code.
LocalWorkspaceError LocalWorkspaceError::process(Error cause) {
    return LocalWorkspaceError{Kind::Process, {}, std::move(cause)};
}

LocalWorkspaceError LocalWorkspaceError::badToken() {
    return LocalWorkspaceError{Kind::BadToken, {}, {}};
}

LocalWorkspaceError LocalWorkspaceError::localWork(std::string what) {
    return LocalWorkspaceError{Kind::LocalWork, std::move(what), {}};
}

std::string userMessage(const LocalWorkspaceError& error) {
    switch (error.kind) {
        case LocalWorkspaceError::Kind::Failed:
            return "git error: " + error.text;
        case LocalWorkspaceError::Kind::GitMissing:
            return "git wasn't found on this machine. Install git (install it with your package "
                   "manager).";
        case LocalWorkspaceError::Kind::InvalidName:
            return "Not a valid GitHub owner, repository or branch name: " + error.text;
        case LocalWorkspaceError::Kind::BadToken:
            // Shares its wording with GitHubError, so a bad token reads the same from either error
            // type.
            return std::string(kBadTokenText);
        case LocalWorkspaceError::Kind::LocalWork:
            // The text lands in the middle of a sentence and a full stop follows it, so it should
            // be a phrase without its own.
            return "The local clone was not refreshed, so that nothing in it is lost: " +
                   error.text + ". Commit and push that work, or move it aside, then try again.";
        case LocalWorkspaceError::Kind::Process:
            // The specific detail wins; the general text for the code is used only when there is
            // none.
            return error.cause.detail.empty() ? std::string(userMessage(error.cause.code))
                                              : error.cause.detail;
    }
    return {};
}

}  // namespace qv
