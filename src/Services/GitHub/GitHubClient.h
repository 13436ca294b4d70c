#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Models/CommitEntry.h"
#include "Models/GitHubRepoSummary.h"
#include "Models/RepoEntry.h"
#include "Platform/Core/Cancellable.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/Http.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/Task.h"
#include "Services/GitHub/GitHubError.h"

namespace qv {

// The one road to the GitHub REST API: an immutable value made for a piece of work from a token.
// Operations may run side by side; they share only the HTTP client. Nothing is retried or cached.
class GitHubClient {
public:
    static constexpr std::string_view kProductionBaseURL = "https://api.github.com";
    static constexpr int kTimeoutSeconds = 60;
    // However slowly a reply comes, it is over within this.
    static constexpr std::chrono::minutes kTotalTimeout{5};
    // The most a reply may hold. The largest JSON the client asks for (100 repositories, 100
    // commits, a folder of 1,000 entries) is well under a megabyte.
    static constexpr std::size_t kMaxReplyBytes = 8 * 1024 * 1024;
    // A file's reply: the API gives content inline up to 1 MiB, which its Base64 with line breaks
    // brings to under 1.5 MiB.
    static constexpr std::size_t kMaxFileReplyBytes = 2 * 1024 * 1024;

    struct Reply {
        std::string body;
        HttpResponse response;  // status and header fields; its body is moved into `body`
    };

    struct FileContent {
        std::string content;
        std::string sha;
        bool operator==(const FileContent&) const = default;
    };

    struct AccountInfo {
        std::string login;
        std::vector<std::string> scopes;
        bool operator==(const AccountInfo&) const = default;
    };

    // `baseURL` is the API's address without a trailing slash. Without an HTTP client the
    // process-wide one is used.
    GitHubClient(std::string token, std::string baseURL,
                 std::shared_ptr<HttpClient> http = nullptr);

    // QV_GITHUB_API_URL when it names https or a loopback http address, else the production API.
    // Read once at start-up and passed to every client.
    static std::string baseURLFromEnvironment();

    const std::string& token() const { return token_; }
    const std::string& baseURL() const { return baseURL_; }
    const std::shared_ptr<HttpClient>& httpClient() const { return http_; }

    // `path` starts with "/" and may carry a query; it is appended as it stands, so callers encode
    // what they put in it (GitHubNames). Fails with NoToken before any traffic, Http for a status
    // outside 200-299, Transport for the HTTP client's errors (including cancellation).
    // A body past `maxBytes` fails with Transport (ErrorCode::TooLarge).
    Task<Result<Reply, GitHubError>> request(std::string path, std::string method = "GET",
                                             std::optional<Json> body = std::nullopt,
                                             Cancellable cancel = Cancellable(),
                                             std::size_t maxBytes = kMaxReplyBytes) const;

    Task<Result<std::vector<GitHubRepoSummary>, GitHubError>> listRepos(
        Cancellable cancel = Cancellable()) const;
    // `path` is a folder inside the repository, "" for its root. Names and path are checked first
    // and refused with InvalidName.
    Task<Result<std::vector<RepoEntry>, GitHubError>> contents(
        std::string owner, std::string repo, std::string path, std::string branch,
        Cancellable cancel = Cancellable()) const;
    // The same for a folder GitHub itself named in an earlier listing: its name may hold "#" or
    // "?", which the check for paths from the model or from sync refuses; here they are encoded.
    Task<Result<std::vector<RepoEntry>, GitHubError>> listedContents(
        std::string owner, std::string repo, std::string path, std::string branch,
        Cancellable cancel = Cancellable()) const;
    // A file that cannot be given as text (too large for inline content, or not UTF-8) fails with
    // Decoding instead of reading as an empty file.
    Task<Result<FileContent, GitHubError>> fileContent(std::string owner, std::string repo,
                                                       std::string path, std::string branch,
                                                       Cancellable cancel = Cancellable()) const;
    Task<Result<std::vector<CommitEntry>, GitHubError>> commits(
        std::string owner, std::string repo, std::string branch, int limit,
        Cancellable cancel = Cancellable()) const;
    Task<Result<AccountInfo, GitHubError>> accountInfo(Cancellable cancel = Cancellable()) const;
    // The repository, and one of its branches: the add-site check tells a missing one (Http 404)
    // from no answer at all. The names are encoded as they stand.
    Task<Result<Reply, GitHubError>> repository(std::string owner, std::string repo,
                                                Cancellable cancel = Cancellable()) const;
    Task<Result<Reply, GitHubError>> branch(std::string owner, std::string repo, std::string branch,
                                            Cancellable cancel = Cancellable()) const;

    // One file written as one commit on a branch. `baseSHA` is the blob the new content replaces;
    // none for a new file.
    struct FileCommit {
        std::string owner;
        std::string repo;
        std::string branch;
        std::string path;
        std::string message;
        std::string content;
        std::optional<std::string> baseSHA;
    };
    // Names and path are checked first and refused with InvalidName. The commit counts as made
    // only when the reply names the new commit's SHA (else Decoding).
    Task<Result<void, GitHubError>> commitFile(FileCommit commit) const;

    // "/repos/OWNER/REPO/contents/PATH?ref=BRANCH" with the path and branch encoded, or
    // InvalidName when a part breaks the naming rules. `listedByGitHub`: the path came from a
    // GitHub listing, and is held to that check (github_names::isValidListedPath).
    static Result<std::string, GitHubError> contentsPath(std::string_view owner,
                                                         std::string_view repo,
                                                         std::string_view path,
                                                         std::string_view branch,
                                                         bool listedByGitHub = false);

    // Reply readers, separate from the transport so that every mapping rule can be checked alone.
    static Result<std::vector<GitHubRepoSummary>, GitHubError> readRepos(std::string_view body);
    static Result<std::vector<RepoEntry>, GitHubError> readContents(std::string_view body);
    static Result<FileContent, GitHubError> readFileContent(std::string_view body);
    static Result<std::vector<CommitEntry>, GitHubError> readCommits(std::string_view body);
    static Result<void, GitHubError> readCommitReply(std::string_view body);
    static AccountInfo readAccountInfo(const HttpResponse& response, std::string_view body);
    // Strict RFC 3339 date-time without fractional seconds.
    static std::optional<Date> parseInternetDate(std::string_view text);
    // The reply text of an error: UTF-8 or nothing, the token masked, cut to 300 user-perceived
    // characters.
    static std::string errorText(std::string_view body, std::string_view token = {});

private:
    std::string token_;
    std::string baseURL_;
    std::shared_ptr<HttpClient> http_;
};

}  // namespace qv
