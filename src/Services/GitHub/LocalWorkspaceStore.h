#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Models/SiteWorkspace.h"
#include "Platform/Core/Cancellable.h"
#include "Platform/Core/Error.h"
#include "Platform/Core/Task.h"
#include "Services/GitHub/LocalWorkspaceError.h"

namespace qv {

// One local git clone per site repository, for outside editors and coding agents: made on first
// use, brought back to the remote branch on later uses. The token reaches git only through the
// environment of the one command that talks to the network.
class LocalWorkspaceStore {
public:
    struct Options {
        // Where clones live: <root>/<owner>/<repo>.
        std::filesystem::path root;
        // The git program; empty when none was found.
        std::string gitProgram;
        // Clone URLs are this, owner, "/", repository and ".git".
        std::string remoteBase = "https://github.com/";
    };

    explicit LocalWorkspaceStore(Options options);
    // The data folder's "Workspaces", git from PATH, and GitHub.
    static LocalWorkspaceStore standard();

    // Created with its parents on every read; a failure to create is left to the git command that
    // needs the folder.
    std::filesystem::path rootDirectory() const;
    // Absent when the owner or repository name could leave the root.
    std::optional<std::filesystem::path> cloneDirectory(const SiteWorkspace& site) const;
    // True when the clone folder holds a ".git" entry, folder or file.
    bool isCloned(const SiteWorkspace& site) const;

    // Clones the site's branch, or fetches it and moves the clone to it. A refresh never discards
    // work: changes to tracked files or commits that no remote branch holds fail it with
    // LocalWork, naming them, and an untracked file the branch would overwrite fails it with git's
    // words; the clone is then left as it is. Returns the clone folder. Git runs without a time
    // limit; cancelling stops it and fails with Process.
    Task<Result<std::filesystem::path, LocalWorkspaceError>> ensureClone(
        SiteWorkspace site, std::string token, Cancellable cancel = Cancellable()) const;

    const Options& options() const { return options_; }

private:
    Options options_;
};

}  // namespace qv
