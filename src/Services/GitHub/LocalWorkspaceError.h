#pragma once

#include <string>

#include "Platform/Core/Error.h"

namespace qv {

// Why making or refreshing a local clone failed. No case ever holds the token.
struct LocalWorkspaceError {
    enum class Kind {
        Failed,       // git ended with a non-zero status; `text` is its masked error output
        GitMissing,   // no git program to run
        InvalidName,  // `text` is an owner, repository or branch refused before git runs
        Process,      // git could not be started, or was stopped; `cause` says why
        BadToken,     // the token holds a control character; git is not run
        LocalWork,    // a refresh would discard work in the clone; `text` names it
    };

    Kind kind = Kind::Failed;
    std::string text;
    Error cause;

    static LocalWorkspaceError failed(std::string gitOutput);
    static LocalWorkspaceError gitMissing();
    static LocalWorkspaceError invalidName(std::string value);
    static LocalWorkspaceError process(Error cause);
    static LocalWorkspaceError badToken();
    static LocalWorkspaceError localWork(std::string what);

    bool operator==(const LocalWorkspaceError&) const = default;
};

std::string userMessage(const LocalWorkspaceError& error);

}  // namespace qv
