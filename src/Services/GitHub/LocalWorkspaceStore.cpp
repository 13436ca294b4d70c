#include "Services/GitHub/LocalWorkspaceStore.h"

#include <glib.h>

#include <system_error>
#include <utility>

#include "Platform/Core/Files.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/Process.h"
#include "Platform/Core/Text.h"
#include "Services/GitHub/GitCredentials.h"
#include "Services/GitHub/GitHubNames.h"

namespace qv {

namespace {

Task<Result<void, LocalWorkspaceError>> runGit(std::string gitProgram,
                                               std::vector<std::string> arguments,
                                               std::optional<std::string> token,
                                               Cancellable cancel) {
    if (gitProgram.empty() || !g_file_test(gitProgram.c_str(), G_FILE_TEST_IS_EXECUTABLE) ||
        g_file_test(gitProgram.c_str(), G_FILE_TEST_IS_DIR)) {
        co_return std::unexpected(LocalWorkspaceError::gitMissing());
    }
    if (token && text::hasControlCharacter(*token)) {
        co_return std::unexpected(LocalWorkspaceError::badToken());
    }
    ProcessOptions options;
    options.argv.push_back(gitProgram);
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.setEnvironment = {{"GIT_TERMINAL_PROMPT", "0"}};
    if (token) options.setEnvironment = GitCredentials::environment(*token);
    // Git must never wait for input on the application's own standard input.
    options.input = std::string();

    auto run = process::run(std::move(options), cancel);
    auto result = co_await std::move(run);
    if (!result) co_return std::unexpected(LocalWorkspaceError::process(result.error()));
    if (result->success()) co_return Result<void, LocalWorkspaceError>();
    std::string output = text::isValidUtf8(result->err) ? text::trim(result->err) : std::string();
    co_return std::unexpected(
        LocalWorkspaceError::failed(GitCredentials::mask(output, token.value_or(""))));
}

Task<Result<std::filesystem::path, LocalWorkspaceError>> ensureCloneOf(LocalWorkspaceStore store,
                                                                       SiteWorkspace site,
                                                                       std::string token,
                                                                       Cancellable cancel) {
    // Names come from synced settings: they become folder names and git arguments, so nothing may
    // point outside the root or read as an option.
    if (!GitHubNames::isValidOwner(site.gitOwner)) {
        co_return std::unexpected(LocalWorkspaceError::invalidName(site.gitOwner));
    }
    if (!GitHubNames::isValidRepo(site.gitRepo)) {
        co_return std::unexpected(LocalWorkspaceError::invalidName(site.gitRepo));
    }
    if (!GitHubNames::isValidBranch(site.gitBranch)) {
        co_return std::unexpected(LocalWorkspaceError::invalidName(site.gitBranch));
    }
    std::filesystem::path folder = *store.cloneDirectory(site);
    std::string git = store.options().gitProgram;
    std::string branch = site.gitBranch;

    // Argument lists are named locals: g++ 12 mishandles braced temporaries in co_await operands.
    if (store.isCloned(site)) {
        // An explicit refspec updates origin/<branch> even when the clone was made for another
        // branch of the same repository, which a single-branch clone would otherwise skip.
        std::vector<std::string> fetchArgs{
            "-C",    folder.string(),
            "fetch", "origin",
            "--",    "+refs/heads/" + branch + ":refs/remotes/origin/" + branch};
        auto fetch = runGit(git, std::move(fetchArgs), token, cancel);
        auto fetched = co_await std::move(fetch);
        if (!fetched) co_return std::unexpected(fetched.error());

        std::vector<std::string> resetArgs{"-C",     folder.string(),    "reset",
                                           "--hard", "origin/" + branch, "--"};
        auto reset = runGit(git, std::move(resetArgs), std::nullopt, cancel);
        auto wasReset = co_await std::move(reset);
        if (!wasReset) co_return std::unexpected(wasReset.error());
        co_return folder;
    }

    (void)files::ensureDir(folder.parent_path());
    std::string remote = store.options().remoteBase + site.gitOwner + "/" + site.gitRepo + ".git";
    std::vector<std::string> cloneArgs{"clone", "--branch", branch,         "--single-branch",
                                       "--",    remote,     folder.string()};
    auto clone = runGit(git, std::move(cloneArgs), token, cancel);
    auto cloned = co_await std::move(clone);
    if (!cloned) co_return std::unexpected(cloned.error());
    co_return folder;
}

}  // namespace

LocalWorkspaceStore::LocalWorkspaceStore(Options options) : options_(std::move(options)) {}

LocalWorkspaceStore LocalWorkspaceStore::standard() {
    Options options;
    options.root = paths::dataDir() / "Workspaces";
    options.gitProgram = process::findProgram("git").value_or("");
    return LocalWorkspaceStore(std::move(options));
}

std::filesystem::path LocalWorkspaceStore::rootDirectory() const {
    (void)files::ensureDir(options_.root);
    return options_.root;
}

std::optional<std::filesystem::path> LocalWorkspaceStore::cloneDirectory(
    const SiteWorkspace& site) const {
    if (!GitHubNames::isValidOwner(site.gitOwner) || !GitHubNames::isValidRepo(site.gitRepo)) {
        return std::nullopt;
    }
    return rootDirectory() / site.gitOwner / site.gitRepo;
}

bool LocalWorkspaceStore::isCloned(const SiteWorkspace& site) const {
    auto folder = cloneDirectory(site);
    if (!folder) return false;
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(*folder / ".git", ec));
}

Task<Result<std::filesystem::path, LocalWorkspaceError>> LocalWorkspaceStore::ensureClone(
    SiteWorkspace site, std::string token, Cancellable cancel) const {
    return ensureCloneOf(*this, std::move(site), std::move(token), std::move(cancel));
}

}  // namespace qv
