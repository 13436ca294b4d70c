/*
 * Talks to GitHub's REST API with a bearer token: it lists repositories, folders and commits,
 * reads files and account data, and commits single files. Requests all pass through requestOf,
 * which checks the token, adds the headers, sends, and turns a transport or HTTP failure into a
 * GitHubError. The coroutines in the unnamed namespace build the path first and hand a successful
 * body to a static reader that parses it, while repository and branch return the unparsed reply.
 * Errors travel as values in Result, so a coroutine stops at the first failed step and passes that
 * error on.
 */
#include "Services/GitHub/GitHubClient.h"

#include <glib.h>

#include <chrono>
#include <utility>

#include "Platform/Core/Base64.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/SecretMask.h"
#include "Platform/Core/Text.h"
#include "Services/GitHub/GitHubNames.h"

namespace qv {

namespace {

// Clients built without an HttpClient of their own share this one. The static is created on first
// use, and the language makes that initialization happen once even with several threads.
std::shared_ptr<HttpClient> sharedHttpClient() {
    static auto client = std::make_shared<HttpClient>();
    return client;
}

// The members are coroutines over a copy of the client, so a task outlives the value it came from.
Task<Result<std::vector<GitHubRepoSummary>, GitHubError>> listReposOf(GitHubClient client,
                                                                      Cancellable cancel) {
    // One page of at most 100 repositories, the most recently updated first. No further page is
    // fetched, so an account with 250 repositories yields the 100 touched last.
    auto call = client.request(
        "/user/repos?per_page=100&sort=updated&affiliation=owner,collaborator,organization_member",
        "GET", std::nullopt, cancel);
    auto reply = co_await std::move(call);
    if (!reply) co_return std::unexpected(reply.error());
    co_return GitHubClient::readRepos(reply->body);
}

// The contents endpoint's reply for one path: a folder's listing or a file.
Task<Result<GitHubClient::Reply, GitHubError>> contentsReply(GitHubClient client, std::string owner,
                                                             std::string repo, std::string path,
                                                             std::string branch, Cancellable cancel,
                                                             bool listedByGitHub = false,
                                                             std::size_t maxBytes =
                                                                 GitHubClient::kMaxReplyBytes) {
    // A refused name or path ends here, before a request exists. The checks live in contentsPath,
    // so folder listings and file reads obey the same rules.
    auto requestPath = GitHubClient::contentsPath(owner, repo, path, branch, listedByGitHub);
    if (!requestPath) co_return std::unexpected(requestPath.error());
    auto call = client.request(*requestPath, "GET", std::nullopt, cancel, maxBytes);
    co_return co_await std::move(call);
}

Task<Result<std::vector<RepoEntry>, GitHubError>> contentsOf(GitHubClient client, std::string owner,
                                                             std::string repo, std::string path,
                                                             std::string branch, Cancellable cancel,
                                                             bool listedByGitHub) {
    auto call = contentsReply(std::move(client), std::move(owner), std::move(repo), std::move(path),
                              std::move(branch), std::move(cancel), listedByGitHub);
    auto reply = co_await std::move(call);
    if (!reply) co_return std::unexpected(reply.error());
    co_return GitHubClient::readContents(reply->body);
}

// Reads a file through the same endpoint as a folder listing, but with kMaxFileReplyBytes in place
// of the default reply limit.
Task<Result<GitHubClient::FileContent, GitHubError>> fileContentOf(
    GitHubClient client, std::string owner, std::string repo, std::string path, std::string branch,
    Cancellable cancel) {
    auto call = contentsReply(std::move(client), std::move(owner), std::move(repo), std::move(path),
                              std::move(branch), std::move(cancel), false,
                              GitHubClient::kMaxFileReplyBytes);
    auto reply = co_await std::move(call);
    // A reply over the byte limit surfaces as a transport error, although the connection worked.
    // It is reworded as a decoding error so that the message speaks of the file's size; other
    // transport errors pass through the next check unchanged.
    if (!reply && reply.error().kind == GitHubError::Kind::Transport &&
        reply.error().transport.code == ErrorCode::TooLarge) {
        co_return std::unexpected(GitHubError::decoding("file content (too large to read as text)"));
    }
    if (!reply) co_return std::unexpected(reply.error());
    co_return GitHubClient::readFileContent(reply->body);
}

Task<Result<std::vector<CommitEntry>, GitHubError>> commitsOf(GitHubClient client,
                                                              std::string owner, std::string repo,
                                                              std::string branch, int limit,
                                                              Cancellable cancel) {
    if (!github_names::isValidOwner(owner)) {
        co_return std::unexpected(GitHubError::invalidName(owner));
    }
    if (!github_names::isValidRepo(repo)) {
        co_return std::unexpected(GitHubError::invalidName(repo));
    }
    // An empty branch skips the check and goes out as an empty "sha" value; a branch that is given
    // must be valid, or nothing is sent.
    if (!branch.empty() && !github_names::isValidBranch(branch)) {
        co_return std::unexpected(GitHubError::invalidName(branch));
    }
    // With branch "main" and limit 30 the query reads "?sha=main&per_page=30". The limit is sent
    // as given, and GitHub returns no more than 100 entries per page, so a larger number does not
    // bring more commits.
    std::string path = "/repos/" + owner + "/" + repo +
                       "/commits?sha=" + github_names::encodeQueryValue(branch) +
                       "&per_page=" + std::to_string(limit);
    auto call = client.request(std::move(path), "GET", std::nullopt, cancel);
    auto reply = co_await std::move(call);
    if (!reply) co_return std::unexpected(reply.error());
    co_return GitHubClient::readCommits(reply->body);
}

Task<Result<GitHubClient::AccountInfo, GitHubError>> accountInfoOf(GitHubClient client,
                                                                   Cancellable cancel) {
    auto call = client.request("/user", "GET", std::nullopt, cancel);
    auto reply = co_await std::move(call);
    if (!reply) co_return std::unexpected(reply.error());
    // The reader gets the response and the body as two arguments because requestOf moves the body
    // out: reply->response.body is empty by now.
    co_return GitHubClient::readAccountInfo(reply->response, reply->body);
}

Task<Result<void, GitHubError>> commitFileOf(GitHubClient client, GitHubClient::FileCommit commit) {
    // Names and the path go into the URL: anything that could steer the request elsewhere is
    // refused before it is sent.
    if (!github_names::isValidOwner(commit.owner)) {
        co_return std::unexpected(GitHubError::invalidName(commit.owner));
    }
    if (!github_names::isValidRepo(commit.repo)) {
        co_return std::unexpected(GitHubError::invalidName(commit.repo));
    }
    if (!github_names::isValidBranch(commit.branch)) {
        co_return std::unexpected(GitHubError::invalidName(commit.branch));
    }
    // Unlike a read, where an empty path can mean the repository's root folder, a commit must name
    // a file, so the empty path is refused separately.
    if (commit.path.empty() || !github_names::isValidRepoPath(commit.path)) {
        co_return std::unexpected(GitHubError::invalidName(commit.path));
    }
    Json body = Json::object();
    body["message"] = commit.message;
    // The contents endpoint takes file data as Base64, which also lets bytes that are not valid
    // text travel inside a JSON string.
    body["content"] = base64Encode(commit.content);
    body["branch"] = commit.branch;
    // GitHub needs the current blob's SHA to replace an existing file and rejects one that no
    // longer matches, so a change made in between is not overwritten. Without baseSHA the field is
    // left out and the request can only create a new file.
    if (commit.baseSHA) body["sha"] = *commit.baseSHA;
    std::string path = "/repos/" + commit.owner + "/" + commit.repo + "/contents/" +
                       github_names::encodePath(commit.path);
    // No Cancellable is handed over, as commitFile takes none; the request runs with the default
    // from the declaration.
    auto call = client.request(std::move(path), "PUT", std::move(body));
    auto reply = co_await std::move(call);
    if (!reply) co_return std::unexpected(reply.error());
    co_return GitHubClient::readCommitReply(reply->body);
}

Task<Result<GitHubClient::Reply, GitHubError>> requestOf(GitHubClient client, std::string path,
                                                         std::string method,
                                                         std::optional<Json> body,
                                                         Cancellable cancel, std::size_t maxBytes) {
    // Both token checks come before any network work and give different errors: an empty token
    // means there is none, while a control character means it is unusable. A line break inside the
    // token would otherwise end the Authorization header early and start another one.
    if (client.token().empty()) co_return std::unexpected(GitHubError::noToken());
    if (text::hasControlCharacter(client.token())) {
        co_return std::unexpected(GitHubError::badToken());
    }
    HttpRequest request;
    request.method = std::move(method);
    request.url = client.baseURL() + path;
    request.headers = {
        {"Authorization", "Bearer " + client.token()},
        {"Accept", "application/vnd.github+json"},
        {"X-GitHub-Api-Version", "2022-11-28"},
    };
    // Only a call with a JSON body sets a content type; a GET passes nullopt and leaves both
    // fields at their defaults.
    if (body) {
        request.body = dumpJson(*body);
        request.contentType = "application/json";
    }
    request.timeout = std::chrono::seconds(GitHubClient::kTimeoutSeconds);
    request.totalTimeout = GitHubClient::kTotalTimeout;
    request.maxBodyBytes = maxBytes;
    request.carriesCredentials = true;

    std::shared_ptr<HttpClient> http = client.httpClient();
    auto send = http->send(std::move(request), cancel);
    auto response = co_await std::move(send);
    // No HTTP answer arrived here, so there is no status to report. The transport error is kept
    // inside the GitHubError, and fileContentOf relies on its code to recognize TooLarge.
    if (!response) co_return std::unexpected(GitHubError::fromTransport(response.error()));
    // An answer outside the success range becomes an error with its status and a masked, shortened
    // text. Callers holding a Reply can therefore take the status as successful.
    if (!response->ok()) {
        co_return std::unexpected(GitHubError::http(
            response->status, GitHubClient::errorText(response->body, client.token())));
    }
    GitHubClient::Reply reply;
    // The order matters: the body is moved out first, then cleared, because a moved-from string
    // may hold anything, and only then is the rest moved. The text thus exists once, in
    // reply.body, and reply.response.body is reliably empty.
    reply.body = std::move(response->body);
    response->body.clear();
    reply.response = std::move(*response);
    co_return reply;
}

}  // namespace

GitHubClient::GitHubClient(std::string token, std::string baseURL, std::shared_ptr<HttpClient> http)
    : token_(std::move(token)),
      baseURL_(std::move(baseURL)),
      http_(http ? std::move(http) : sharedHttpClient()) {}

// An unset, empty or refused override falls back to the production address without an error.
// Trailing slashes are dropped because request paths begin with one: a base ending in "/api//"
// becomes "/api", and adding "/user" gives "/api/user".
std::string GitHubClient::baseURLFromEnvironment() {
    const char* value = g_getenv("QV_GITHUB_API_URL");
    if (value == nullptr || *value == '\0' || !checkCredentialUrl(value)) {
        return std::string(kProductionBaseURL);
    }
    std::string url = value;
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

Task<Result<GitHubClient::Reply, GitHubError>> GitHubClient::request(std::string path,
                                                                     std::string method,
                                                                     std::optional<Json> body,
                                                                     Cancellable cancel,
                                                                     std::size_t maxBytes) const {
    return requestOf(*this, std::move(path), std::move(method), std::move(body), std::move(cancel),
                     maxBytes);
}

Task<Result<std::vector<GitHubRepoSummary>, GitHubError>> GitHubClient::listRepos(
    Cancellable cancel) const {
    return listReposOf(*this, std::move(cancel));
}

Task<Result<std::vector<RepoEntry>, GitHubError>> GitHubClient::contents(std::string owner,
                                                                         std::string repo,
                                                                         std::string path,
                                                                         std::string branch,
                                                                         Cancellable cancel) const {
    return contentsOf(*this, std::move(owner), std::move(repo), std::move(path), std::move(branch),
                      std::move(cancel), false);
}

Task<Result<std::vector<RepoEntry>, GitHubError>> GitHubClient::listedContents(
    std::string owner, std::string repo, std::string path, std::string branch,
    Cancellable cancel) const {
    // The final true makes contentsPath test the path with isValidListedPath instead of
    // isValidRepoPath; everything else matches contents.
    return contentsOf(*this, std::move(owner), std::move(repo), std::move(path), std::move(branch),
                      std::move(cancel), true);
}

Task<Result<GitHubClient::FileContent, GitHubError>> GitHubClient::fileContent(
    std::string owner, std::string repo, std::string path, std::string branch,
    Cancellable cancel) const {
    return fileContentOf(*this, std::move(owner), std::move(repo), std::move(path),
                         std::move(branch), std::move(cancel));
}

Task<Result<std::vector<CommitEntry>, GitHubError>> GitHubClient::commits(
    std::string owner, std::string repo, std::string branch, int limit, Cancellable cancel) const {
    return commitsOf(*this, std::move(owner), std::move(repo), std::move(branch), limit,
                     std::move(cancel));
}

Task<Result<GitHubClient::AccountInfo, GitHubError>> GitHubClient::accountInfo(
    Cancellable cancel) const {
    return accountInfoOf(*this, std::move(cancel));
}

Task<Result<GitHubClient::Reply, GitHubError>> GitHubClient::repository(std::string owner,
                                                                        std::string repo,
                                                                        Cancellable cancel) const {
    // Returns the reply unparsed, so the caller reads the JSON. A missing repository arrives as an
    // HTTP error with status 404, not as a Reply.
    return request(
        "/repos/" + github_names::encodePath(owner) + "/" + github_names::encodePath(repo), "GET",
        std::nullopt, std::move(cancel));
}

Task<Result<GitHubClient::Reply, GitHubError>> GitHubClient::branch(std::string owner,
                                                                    std::string repo,
                                                                    std::string branch,
                                                                    Cancellable cancel) const {
    return request("/repos/" + github_names::encodePath(owner) + "/" +
                       github_names::encodePath(repo) + "/branches/" +
                       github_names::encodePath(branch),
                   "GET", std::nullopt, std::move(cancel));
}

Task<Result<void, GitHubError>> GitHubClient::commitFile(FileCommit commit) const {
    return commitFileOf(*this, std::move(commit));
}

// A success status alone does not count as a commit: the body must also carry a string at
// commit.sha. {"commit":{"sha":"abc"}} passes, while {"commit":{}} gives a decoding error. The SHA
// itself is not returned.
Result<void, GitHubError> GitHubClient::readCommitReply(std::string_view body) {
    std::optional<Json> json = parseJson(body);
    if (!json || !json->is_object()) {
        return std::unexpected(GitHubError::decoding("commit result"));
    }
    auto commit = json->find("commit");
    if (commit == json->end() || !commit->is_object()) {
        return std::unexpected(GitHubError::decoding("commit result"));
    }
    auto sha = commit->find("sha");
    if (sha == commit->end() || !sha->is_string()) {
        return std::unexpected(GitHubError::decoding("commit result"));
    }
    return {};
}

// Checks owner, repository, branch and path in that order and reports the first one refused. Owner
// "octo", repository "site", path "index.html" and branch "main" give
// "/repos/octo/site/contents/index.html?ref=main".
Result<std::string, GitHubError> GitHubClient::contentsPath(std::string_view owner,
                                                            std::string_view repo,
                                                            std::string_view path,
                                                            std::string_view branch,
                                                            bool listedByGitHub) {
    if (!github_names::isValidOwner(owner)) {
        return std::unexpected(GitHubError::invalidName(std::string(owner)));
    }
    if (!github_names::isValidRepo(repo)) {
        return std::unexpected(GitHubError::invalidName(std::string(repo)));
    }
    // An empty ref is harmless (GitHub reads the default branch); anything else must be a branch.
    if (!branch.empty() && !github_names::isValidBranch(branch)) {
        return std::unexpected(GitHubError::invalidName(std::string(branch)));
    }
    if (listedByGitHub ? !github_names::isValidListedPath(path)
                       : !github_names::isValidRepoPath(path)) {
        return std::unexpected(GitHubError::invalidName(std::string(path)));
    }
    return "/repos/" + std::string(owner) + "/" + std::string(repo) + "/contents/" +
           github_names::encodePath(path) + "?ref=" + github_names::encodeQueryValue(branch);
}

std::string GitHubClient::errorText(std::string_view body, std::string_view token) {
    // A body that is not valid UTF-8 yields an empty text, so the error then carries the status
    // alone.
    if (!text::isValidUtf8(body)) return {};
    // Masked before the cut, and a token the cut splits is masked too.
    return secret_mask::maskThenCut(std::string(body), token, [](std::string masked) {
        // The limit of 300 counts on the masked text. Cutting first could leave the first 10
        // characters of a token that starts at position 290, a piece that no longer equals the
        // whole token.
        return text::graphemePrefix(masked, 300);
    });
}

}  // namespace qv
