#include "Services/GitHub/LocalWorkspaceStore.h"

#include <glib.h>

#include <system_error>
#include <utility>

#include "Platform/Core/Async.h"
#include "Platform/Core/Files.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/Process.h"
#include "Platform/Core/Text.h"
#include "Services/GitHub/GitCredentials.h"
#include "Services/GitHub/GitHubNames.h"

namespace qv {

namespace {

// How much of git's error output reaches the user. Git can write megabytes there (a hook or a
// server message); the first lines say what went wrong.
constexpr std::size_t kGitErrorShown = 16 * 1024;

// The start of git's error output, masked: the cut keeps enough beyond the bound that a secret
// crossing it is still seen whole by the mask, then the masked text is cut at the bound.
std::string shownGitError(std::string_view err, std::string_view token) {
    auto cutAtCharacter = [](std::string_view text, std::size_t limit) {
        if (text.size() <= limit) return text;
        while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80) --limit;
        return text.substr(0, limit);
    };
    const std::size_t margin = 64 + token.size() * 2;
    std::string_view head = cutAtCharacter(err, kGitErrorShown + margin);
    if (!text::isValidUtf8(head)) return std::string();
    std::string masked = git_credentials::mask(head, token);
    bool cut = head.size() < err.size() || masked.size() > kGitErrorShown;
    std::string out = text::trim(cutAtCharacter(masked, kGitErrorShown));
    if (cut) out += "\n…";
    return out;
}

// Runs git and returns its standard output.
Task<Result<std::string, LocalWorkspaceError>> runGit(std::string gitProgram,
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
    if (token) options.setEnvironment = git_credentials::environment(*token);
    // Git must never wait for input on the application's own standard input.
    options.input = std::string();

    auto run = process::run(std::move(options), cancel);
    auto result = co_await std::move(run);
    if (!result) co_return std::unexpected(LocalWorkspaceError::process(result.error()));
    if (result->success()) co_return std::move(result->out);
    co_return std::unexpected(
        LocalWorkspaceError::failed(shownGitError(result->err, token.value_or(""))));
}

// What a hard reset would discard, in words: changed tracked files (from NUL-separated
// porcelain status) and local commits (one "hash subject" per line). Nothing when both are empty.
std::optional<std::string> describeLocalWork(const std::string& status, const std::string& log) {
    constexpr std::size_t kNamed = 10;
    std::vector<std::string> filesChanged;
    for (std::size_t at = 0; at < status.size();) {
        std::size_t end = status.find('\0', at);
        if (end == std::string::npos) end = status.size();
        std::string entry = status.substr(at, end - at);
        at = end + 1;
        if (entry.size() < 4) continue;
        // A rename or copy is followed by its source path, which names nothing new.
        if (entry[0] == 'R' || entry[0] == 'C') {
            std::size_t next = status.find('\0', at);
            at = next == std::string::npos ? status.size() : next + 1;
        }
        filesChanged.push_back(text::makeValidUtf8(entry.substr(3)));
    }
    std::vector<std::string> commits;
    for (const std::string& line : text::splitLines(log)) {
        std::string trimmed = text::trim(text::makeValidUtf8(line));
        if (!trimmed.empty()) commits.push_back(std::move(trimmed));
    }
    if (filesChanged.empty() && commits.empty()) return std::nullopt;

    auto list = [](const std::vector<std::string>& items, const std::string& separator) {
        std::string out;
        for (std::size_t i = 0; i < items.size() && i < kNamed; ++i) {
            if (i > 0) out += separator;
            out += items[i];
        }
        if (items.size() > kNamed) {
            out += " and " + std::to_string(items.size() - kNamed) + " more";
        }
        return out;
    };
    std::string out;
    if (!filesChanged.empty()) {
        out += "uncommitted changes to " + list(filesChanged, ", ");
    }
    if (!commits.empty()) {
        if (!out.empty()) out += "; ";
        out += commits.size() == 1 ? std::string("1 commit")
                                   : std::to_string(commits.size()) + " commits";
        out += " not on GitHub (" + list(commits, "; ") + ")";
    }
    return out;
}

// The program's own folder in a clone (the debug brief) is never the repository's: git leaves it
// out of status and of an outside agent's "add everything", so it is neither published nor seen
// as local work. Written without following a link, at the file or on the way.
Result<void> excludeOwnFolder(const std::filesystem::path& clone) {
    constexpr std::string_view kLine = ".quorvane/";
    const std::filesystem::path exclude = std::filesystem::path(".git") / "info" / "exclude";
    auto current = files::read(clone / exclude, 1 << 20);
    if (!current && current.error().code != ErrorCode::NotFound) {
        return std::unexpected(current.error());
    }
    std::string text = current ? std::move(*current) : std::string();
    for (const std::string& line : text::splitLines(text)) {
        const std::string trimmed = text::trim(line);
        if (trimmed == kLine || trimmed == "/.quorvane/" || trimmed == ".quorvane") return {};
    }
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += kLine;
    text += '\n';
    return files::writeAtomicBeneath(clone, exclude, text, 0644);
}

// Paths the branch brings that are not tracked now but stand in the working tree: git would
// replace them without a word when they are ignored ("reset --keep" guards only the others).
std::optional<std::string> describeReplacedFiles(const std::filesystem::path& clone,
                                                 const std::string& added) {
    constexpr std::size_t kNamed = 10;
    std::vector<std::string> found;
    for (std::size_t at = 0; at < added.size();) {
        std::size_t end = added.find('\0', at);
        if (end == std::string::npos) end = added.size();
        const std::string path = added.substr(at, end - at);
        at = end + 1;
        if (path.empty()) continue;
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(clone / path, ec))) {
            found.push_back(text::makeValidUtf8(path));
        }
    }
    if (found.empty()) return std::nullopt;
    std::string out = "local files that the branch now tracks and would replace (";
    for (std::size_t i = 0; i < found.size() && i < kNamed; ++i) {
        if (i > 0) out += ", ";
        out += found[i];
    }
    if (found.size() > kNamed) out += " and " + std::to_string(found.size() - kNamed) + " more";
    return out + ")";
}

Task<Result<std::filesystem::path, LocalWorkspaceError>> ensureCloneOf(LocalWorkspaceStore store,
                                                                       SiteWorkspace site,
                                                                       std::string token,
                                                                       Cancellable cancel) {
    // Names come from synced settings: they become folder names and git arguments, so nothing may
    // point outside the root or read as an option.
    if (!github_names::isValidOwner(site.gitOwner)) {
        co_return std::unexpected(LocalWorkspaceError::invalidName(site.gitOwner));
    }
    if (!github_names::isValidRepo(site.gitRepo)) {
        co_return std::unexpected(LocalWorkspaceError::invalidName(site.gitRepo));
    }
    if (!github_names::isValidBranch(site.gitBranch)) {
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
        Task<Result<void>> excluding = runInThread([folder] { return excludeOwnFolder(folder); });
        if (auto excluded = co_await std::move(excluding); !excluded) {
            co_return std::unexpected(LocalWorkspaceError::process(excluded.error()));
        }

        // Someone may have worked in the clone since it was last refreshed (an outside agent after
        // a debug hand-off, the user in an editor): changes to tracked files and commits that no
        // remote branch has stop the refresh, and the clone is left as it is.
        std::vector<std::string> statusArgs{"-C", folder.string(),       "status", "--porcelain=v1",
                                            "-z", "--untracked-files=no"};
        auto status = runGit(git, std::move(statusArgs), std::nullopt, cancel);
        auto changed = co_await std::move(status);
        if (!changed) co_return std::unexpected(changed.error());
        std::vector<std::string> logArgs{"-C",   folder.string(), "log",       "--format=%h %s",
                                         "HEAD", "--not",         "--remotes", "--"};
        auto log = runGit(git, std::move(logArgs), std::nullopt, cancel);
        auto local = co_await std::move(log);
        if (!local) co_return std::unexpected(local.error());
        if (std::optional<std::string> work = describeLocalWork(*changed, *local)) {
            co_return std::unexpected(LocalWorkspaceError::localWork(std::move(*work)));
        }

        std::vector<std::string> addedArgs{
            "-C",           folder.string(),   "diff", "--name-only",      "-z",
            "--no-renames", "--diff-filter=A", "HEAD", "origin/" + branch, "--"};
        auto adding = runGit(git, std::move(addedArgs), std::nullopt, cancel);
        auto added = co_await std::move(adding);
        if (!added) co_return std::unexpected(added.error());
        if (std::optional<std::string> replaced = describeReplacedFiles(folder, *added)) {
            co_return std::unexpected(LocalWorkspaceError::localWork(std::move(*replaced)));
        }

        // "--keep" also refuses to overwrite an untracked file that the branch now brings,
        // where "--hard" would replace it without a word.
        std::vector<std::string> resetArgs{"-C",     folder.string(),    "reset",
                                           "--keep", "origin/" + branch, "--"};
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
    Task<Result<void>> excluding = runInThread([folder] { return excludeOwnFolder(folder); });
    if (auto excluded = co_await std::move(excluding); !excluded) {
        co_return std::unexpected(LocalWorkspaceError::process(excluded.error()));
    }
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
    if (!github_names::isValidOwner(site.gitOwner) || !github_names::isValidRepo(site.gitRepo)) {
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
