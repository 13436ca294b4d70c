#include "Services/GitHub/GitHubClient.h"

#include <gtest/gtest.h>

#include <string>

#include "Platform/Core/Base64.h"
#include "Support/FakeServer.h"
#include "Support/RunUntilDone.h"

namespace qv {
namespace {

using test::FakeRequest;
using test::FakeResponse;
using test::FakeServer;
using test::runUntilDone;

constexpr const char* kToken = "ghp_FAKE0123456789abcdef";

// Every request must carry the three fixed headers in order, and a content type only with a body.
void checkGitHubRequest(const FakeRequest& r) {
    std::vector<std::string> fixed;
    for (const auto& h : r.headers) {
        if (h.name == "Authorization" || h.name == "Accept" || h.name == "X-GitHub-Api-Version") {
            fixed.push_back(h.name + ": " + h.value);
        }
    }
    EXPECT_EQ(fixed, (std::vector<std::string>{std::string("Authorization: Bearer ") + kToken,
                                               "Accept: application/vnd.github+json",
                                               "X-GitHub-Api-Version: 2022-11-28"}));
    if (r.body.empty()) {
        EXPECT_FALSE(r.header("Content-Type").has_value()) << r.method << " " << r.path;
    } else {
        EXPECT_EQ(r.header("Content-Type"), std::optional<std::string>("application/json"));
    }
}

class GitHubClientTest : public ::testing::Test {
protected:
    GitHubClientTest() : client(kToken, server.url()) { server.onRequest(checkGitHubRequest); }

    const FakeRequest& onlyRequest() {
        EXPECT_EQ(server.requests().size(), 1u);
        return server.requests().back();
    }

    FakeServer server;
    GitHubClient client;
};

TEST_F(GitHubClientTest, EmptyTokenFailsEveryOperationWithoutTraffic) {
    GitHubClient anonymous("", server.url());
    const std::string expected = "No GitHub token. Add one in Settings \u2192 GitHub.";
    auto expectNoToken = [&](const auto& result) {
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind, GitHubError::Kind::NoToken);
        EXPECT_EQ(userMessage(result.error()), expected);
    };
    expectNoToken(runUntilDone(anonymous.request("/user")));
    expectNoToken(runUntilDone(anonymous.listRepos()));
    expectNoToken(runUntilDone(anonymous.contents("o", "r", "", "main")));
    expectNoToken(runUntilDone(anonymous.fileContent("o", "r", "a.md", "main")));
    expectNoToken(runUntilDone(anonymous.commits("o", "r", "main", 5)));
    expectNoToken(runUntilDone(anonymous.accountInfo()));
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(GitHubClientTest, TokenWithAControlCharacterFailsBeforeAnyRequest) {
    for (const std::string bad : {"tok\n", "tok\r", "to\tk"}) {
        SCOPED_TRACE(testing::PrintToString(bad));
        GitHubClient pasted(bad, server.url());
        auto expectRefused = [&](const auto& result) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().kind, GitHubError::Kind::BadToken);
            EXPECT_EQ(userMessage(result.error()),
                      "The GitHub token contains a line break or another control character. "
                      "Paste it again in Settings \u2192 GitHub.");
        };
        expectRefused(runUntilDone(pasted.request("/user")));
        expectRefused(runUntilDone(pasted.listRepos()));
        expectRefused(runUntilDone(pasted.accountInfo()));
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(GitHubClientTest, ListReposMapsEachObjectAndSkipsIncompleteOnes) {
    server.enqueue(FakeResponse::json(200, R"([
        {"id": 1, "name": "a", "full_name": "me/a", "owner": {"login": "me"},
         "homepage": " \n https://a.example \t", "default_branch": "trunk", "private": true},
        {"id": 2, "name": "b", "full_name": "me/b", "homepage": "https://b.example"},
        {"id": 3, "name": "c", "full_name": "me/c", "owner": {"login": "me"},
         "homepage": "  \n ", "default_branch": ""},
        {"id": "4", "name": "d", "full_name": "me/d", "owner": {"login": "me"}},
        {"id": 5, "name": "e", "full_name": "org/e", "owner": {"login": "org"}, "homepage": null,
         "default_branch": null, "private": "yes"}
    ])"));
    auto repos = runUntilDone(client.listRepos());
    ASSERT_TRUE(repos.has_value()) << userMessage(repos.error());

    const auto& r = onlyRequest();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path, "/user/repos");
    EXPECT_EQ(r.query,
              "per_page=100&sort=updated&affiliation=owner,collaborator,organization_member");

    std::vector<GitHubRepoSummary> expected = {
        {1, "me", "a", "me/a", "trunk", "https://a.example", true},
        {3, "me", "c", "me/c", "", std::nullopt, false},
        {5, "org", "e", "org/e", "main", std::nullopt, false},
    };
    EXPECT_EQ(*repos, expected);
}

TEST_F(GitHubClientTest, ReadersRefuseTheWrongShapeWithTheirOwnWord) {
    struct Case {
        std::string body;
        GitHubError error;
    };
    const std::string notJson = "The data could not be read.";
    const Case repoCases[] = {
        {R"({"message": "x"})", GitHubError::decoding("repos list")},
        {R"([{"id": 1}, 3])", GitHubError::decoding("repos list")},
        {"<html>", GitHubError::json(notJson)},
    };
    for (const auto& c : repoCases) {
        SCOPED_TRACE(c.body);
        auto result = GitHubClient::readRepos(c.body);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), c.error);
    }
    EXPECT_EQ(GitHubClient::readContents(R"({"type": "file"})").error(),
              GitHubError::decoding("contents"));
    EXPECT_EQ(GitHubClient::readFileContent(R"([{"type": "file"}])").error(),
              GitHubError::decoding("file content"));
    EXPECT_EQ(GitHubClient::readCommits(R"({"sha": "x"})").error(),
              GitHubError::decoding("commits"));
    EXPECT_EQ(GitHubClient::readCommits(R"([{"sha": "x"}, 3])").error(),
              GitHubError::decoding("commits"));
    EXPECT_EQ(GitHubClient::readCommits(R"([{"sha": "x"})").error(), GitHubError::json(notJson));
    // Escapes are read, and a repeated key keeps its last value, as a document would.
    auto escaped = GitHubClient::readCommits(
        R"([{"sha": "old", "sha": "c1", "commit": {"message": "caf\u00e9 \"q\"\n"}}])");
    ASSERT_TRUE(escaped.has_value());
    ASSERT_EQ(escaped->size(), 1u);
    EXPECT_EQ(escaped->front().sha, "c1");
    EXPECT_EQ(escaped->front().message, "caf\xC3\xA9 \"q\"\n");
    EXPECT_EQ(userMessage(GitHubError::decoding("commits")),
              "Couldn't read GitHub response: commits");
}

TEST_F(GitHubClientTest, ContentsEncodesTheFolderAndSortsFoldersFirst) {
    server.enqueue(FakeResponse::json(200, R"([
        {"path": "docs/b", "type": "file", "sha": "s1", "size": 10},
        {"path": "docs/z", "type": "dir", "sha": "s2"},
        {"path": "docs/A", "type": "file", "sha": "s3", "size": 0},
        {"path": "docs/a", "type": "dir"},
        {"type": "symlink", "size": "big"}
    ])"));
    auto entries = runUntilDone(client.contents("me", "site", "docs/my notes/caf\xC3\xA9", "main"));
    ASSERT_TRUE(entries.has_value()) << userMessage(entries.error());

    // The fake server hands over the path already decoded, so the wire form is checked on the
    // path the client builds.
    EXPECT_EQ(GitHubClient::contentsPath("me", "site", "docs/my notes/caf\xC3\xA9", "main"),
              "/repos/me/site/contents/docs/my%20notes/caf%C3%A9?ref=main");
    const auto& r = onlyRequest();
    EXPECT_EQ(r.path, "/repos/me/site/contents/docs/my notes/caf\xC3\xA9");
    EXPECT_EQ(r.query, "ref=main");

    using Type = RepoEntry::EntryType;
    std::vector<RepoEntry> expected = {
        {"docs/a", Type::Dir, std::nullopt, std::nullopt},
        {"docs/z", Type::Dir, "s2", std::nullopt},
        {"", Type::File, std::nullopt, std::nullopt},
        {"docs/A", Type::File, "s3", 0},
        {"docs/b", Type::File, "s1", 10},
    };
    EXPECT_EQ(*entries, expected);
}

TEST_F(GitHubClientTest, SortComparesNormalisedNamesAndKeepsTiesInReplyOrder) {
    // "é" precomposed and decomposed compare equal after normalisation, so reply order holds.
    auto entries = GitHubClient::readContents(R"([
        {"path": "x/e\u0301", "type": "file", "sha": "first"},
        {"path": "y/\u00e9", "type": "file", "sha": "second"},
        {"path": "f", "type": "file"}
    ])");
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 3u);
    EXPECT_EQ((*entries)[0].path, "f");
    EXPECT_EQ((*entries)[1].sha, std::optional<std::string>("first"));
    EXPECT_EQ((*entries)[2].sha, std::optional<std::string>("second"));
}

TEST_F(GitHubClientTest, RootFolderAndBranchEncoding) {
    server.enqueue(FakeResponse::json(200, "[]"));
    server.enqueue(FakeResponse::json(200, "[]"));
    ASSERT_TRUE(runUntilDone(client.contents("me", "site", "", "main")).has_value());
    ASSERT_TRUE(runUntilDone(client.contents("me", "site", "", "fix#1&x=y")).has_value());
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].path, "/repos/me/site/contents/");
    EXPECT_EQ(server.requests()[0].query, "ref=main");
    // A branch may legally hold "#" and "&"; encoded, it cannot end the query or add parameters.
    EXPECT_EQ(server.requests()[1].query, "ref=fix%231%26x%3Dy");
}

TEST_F(GitHubClientTest, UnsafeNamesAndPathsAreRefusedBeforeAnyRequest) {
    struct Case {
        std::string owner, repo, path, branch;
    };
    const Case cases[] = {
        {"me", "site", "../other", "main"}, {"me", "site", "a/../../b", "main"},
        {"me", "site", "a?ref=x", "main"},  {"me", "site", "a#b", "main"},
        {"me", "site", "/etc", "main"},     {"me", "site", "a\\b", "main"},
        {"me/x", "site", "", "main"},       {"me", "..", "", "main"},
        {"me", "site/../x", "", "main"},    {"me", "site", "", "--upload-pack=x"},
        {"me", "site", "", "a..b"},         {"", "site", "", "main"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.owner + " " + c.repo + " " + c.path + " " + c.branch);
        auto listed = runUntilDone(client.contents(c.owner, c.repo, c.path, c.branch));
        ASSERT_FALSE(listed.has_value());
        EXPECT_EQ(listed.error().kind, GitHubError::Kind::InvalidName);
        auto file = runUntilDone(client.fileContent(c.owner, c.repo, c.path, c.branch));
        ASSERT_FALSE(file.has_value());
        EXPECT_EQ(file.error().kind, GitHubError::Kind::InvalidName);
    }
    auto commits = runUntilDone(client.commits("me", "site", "-x", 5));
    ASSERT_FALSE(commits.has_value());
    EXPECT_EQ(commits.error().kind, GitHubError::Kind::InvalidName);
    EXPECT_TRUE(server.requests().empty());
}

std::string fileReply(std::string content, std::string extra = "") {
    return R"({"type": "file", "sha": "abc123", "content": )" + Json(content).dump() + extra + "}";
}

TEST_F(GitHubClientTest, FileContentDecodesLineBrokenBase64) {
    std::string text = "<h1>Hello, w\xC3\xB6rld</h1>\n<p>" + std::string(80, 'x') + "</p>\n";
    std::string encoded = base64Encode(text);
    std::string wrapped;
    for (size_t i = 0; i < encoded.size(); i += 60) wrapped += encoded.substr(i, 60) + "\n";
    server.enqueue(FakeResponse::json(200, fileReply(wrapped, R"(, "encoding": "base64")")));

    auto file = runUntilDone(client.fileContent("me", "site", "pages/my page.html", "dev"));
    ASSERT_TRUE(file.has_value()) << userMessage(file.error());
    EXPECT_EQ(*file, (GitHubClient::FileContent{text, "abc123"}));
    const auto& r = onlyRequest();
    EXPECT_EQ(r.path, "/repos/me/site/contents/pages/my page.html");
    EXPECT_EQ(r.query, "ref=dev");
}

TEST_F(GitHubClientTest, FileThatCannotBeTextIsAnErrorNotAnEmptyFile) {
    std::string encoded = base64Encode("line one\nline two\n");
    std::string crlf = encoded.substr(0, 8) + "\r\n" + encoded.substr(8);
    struct Case {
        std::string name;
        std::string reply;
        std::string message;
    };
    const Case cases[] = {
        {"line breaks with carriage returns", fileReply(crlf),
         "Couldn't read GitHub response: file content (not valid Base64)"},
        {"not UTF-8", fileReply(base64Encode("\xFF\xFE\x00text")),
         "Couldn't read GitHub response: file content (not UTF-8 text)"},
        {"over the inline limit", fileReply("", R"(, "encoding": "none", "size": 2000000)"),
         "Couldn't read GitHub response: file content (too large to read as text)"},
        {"no content but a size", R"({"sha": "abc123", "size": 12})",
         "Couldn't read GitHub response: file content (too large to read as text)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = GitHubClient::readFileContent(c.reply);
        ASSERT_FALSE(file.has_value());
        EXPECT_EQ(userMessage(file.error()), c.message);
    }
    auto empty = GitHubClient::readFileContent(R"({"sha": "e69de", "content": "", "size": 0,
                                                   "encoding": "base64"})");
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(*empty, (GitHubClient::FileContent{"", "e69de"}));
}

// Every reply is read up to its road's bound: a file's past what inline content can hold is a
// file too large to read as text, any other past the JSON bound a clear transport error.
TEST_F(GitHubClientTest, RepliesPastTheirBoundAreRefused) {
    const std::string padding(GitHubClient::kMaxFileReplyBytes, ' ');
    server.enqueue(FakeResponse::json(200, fileReply(base64Encode("hi")) + padding));
    auto file = runUntilDone(client.fileContent("me", "site", "big.html", "main"));
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ(userMessage(file.error()),
              "Couldn't read GitHub response: file content (too large to read as text)");

    FakeResponse endless = FakeResponse::stream(
        std::vector<std::string>(GitHubClient::kMaxReplyBytes / (256 * 1024) + 1,
                                 std::string(256 * 1024, ' ')),
        std::chrono::milliseconds(0), "application/json");
    server.enqueue(std::move(endless));
    auto repos = runUntilDone(client.listRepos());
    ASSERT_FALSE(repos.has_value());
    EXPECT_EQ(repos.error().kind, GitHubError::Kind::Transport);
    EXPECT_EQ(repos.error().transport.code, ErrorCode::TooLarge);
    EXPECT_EQ(userMessage(repos.error()), "The reply was larger than the program accepts.");
}

TEST_F(GitHubClientTest, CommitsMapAuthorsDatesAndSkipIncompleteOnes) {
    server.enqueue(FakeResponse::json(200, R"([
        {"sha": "c1", "commit": {"message": "Fix nav\n\nLonger body", "author":
            {"name": "Ada", "date": "2024-03-01T12:30:00Z"}}},
        {"sha": "c2", "commit": {"message": "Offset", "author":
            {"name": "Bo", "date": "2024-03-01T14:30:00+02:00"}}},
        {"sha": "c3", "commit": {"message": "Fractional", "author":
            {"name": 7, "date": "2024-03-01T12:30:00.5Z"}}},
        {"sha": "c4", "commit": {"message": "No author"}},
        {"commit": {"message": "No sha"}},
        {"sha": "c5", "commit": {"author": {"name": "x"}}},
        {"sha": "c6", "commit": "text"}
    ])"));
    Date before = now();
    auto commits = runUntilDone(client.commits("me", "site", "main", 5));
    Date after = now();
    ASSERT_TRUE(commits.has_value()) << userMessage(commits.error());

    const auto& r = onlyRequest();
    EXPECT_EQ(r.path, "/repos/me/site/commits");
    EXPECT_EQ(r.query, "sha=main&per_page=5");

    ASSERT_EQ(commits->size(), 4u);
    const auto& c = *commits;
    Date expectedDate = Date(std::chrono::seconds(1709296200));
    EXPECT_EQ(c[0], (CommitEntry{"c1", "Fix nav\n\nLonger body", "Ada", expectedDate}));
    EXPECT_EQ(c[1], (CommitEntry{"c2", "Offset", "Bo", expectedDate}));
    EXPECT_EQ(c[2].author, "unknown");
    EXPECT_EQ(c[3].author, "unknown");
    for (int i : {2, 3}) {
        EXPECT_GE(c[i].date, before);
        EXPECT_LE(c[i].date, after);
    }
}

TEST_F(GitHubClientTest, InternetDatesAreStrict) {
    EXPECT_EQ(GitHubClient::parseInternetDate("2001-01-01T00:00:00Z"),
              std::optional<Date>(Date(std::chrono::seconds(978307200))));
    for (const char* zone : {"+01:00", "+0100"}) {
        EXPECT_EQ(GitHubClient::parseInternetDate(std::string("2001-01-01T01:00:00") + zone),
                  std::optional<Date>(Date(std::chrono::seconds(978307200))));
    }
    for (const char* bad : {"2024-03-01T12:30:00.123Z", "2024-03-01", "2024-03-01 12:30:00Z",
                            "2024-13-01T12:30:00Z", "2024-03-01T12:30Z", "", "yesterday",
                            "2024-03-01T12:30:00+01:0", "2024-03-01T12:30:00Zx",
                            "2024-03-01T12:30:00", "2024-03-01T12:30:00*01:00"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(GitHubClient::parseInternetDate(bad).has_value());
    }
}

TEST_F(GitHubClientTest, AccountInfoReadsLoginAndScopes) {
    FakeResponse withScopes = FakeResponse::json(200, R"({"login": "octo"})");
    withScopes.headers = {{"X-OAuth-Scopes", "repo,, workflow ,\t,"}};
    server.enqueue(withScopes);
    server.enqueue(FakeResponse::json(200, R"({"id": 3})"));
    server.enqueue(FakeResponse::text(200, "<html>not json</html>", "text/html"));

    auto first = runUntilDone(client.accountInfo());
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, (GitHubClient::AccountInfo{"octo", {"repo", "workflow"}}));
    EXPECT_EQ(server.requests().back().path, "/user");

    auto second = runUntilDone(client.accountInfo());
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second, (GitHubClient::AccountInfo{"unknown", {}}));

    auto third = runUntilDone(client.accountInfo());
    ASSERT_TRUE(third.has_value());
    EXPECT_EQ(third->login, "unknown");
}

TEST_F(GitHubClientTest, FailingStatusesGiveTheReplyTextAndNeverTheToken) {
    struct Case {
        int status;
        std::string method;
        std::string body;
    };
    const Case cases[] = {
        {401, "GET", R"({"message":"Bad credentials"})"},
        {403, "GET", R"({"message":"API rate limit exceeded for user ID 1."})"},
        {404, "GET", R"({"message":"Not Found"})"},
        {409, "PUT", R"({"message":"is at 1234 but expected 5678"})"},
        {422, "PUT", R"({"message":"Invalid request.\n\n\"sha\" wasn't supplied."})"},
        {500, "GET", "Internal error"},
        {502, "GET", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        server.enqueue(FakeResponse::json(c.status, c.body));
        std::optional<Json> body;
        if (c.method == "PUT")
            body = Json{{"message", "Edit"}, {"content", "aGk="}, {"sha", "5678"}};
        auto reply = runUntilDone(client.request("/repos/me/site/contents/a.md", c.method, body));
        ASSERT_FALSE(reply.has_value());
        EXPECT_EQ(reply.error(), GitHubError::http(c.status, c.body));
        std::string message = userMessage(reply.error());
        EXPECT_EQ(message, "GitHub error " + std::to_string(c.status) + ": " + c.body);
        EXPECT_EQ(message.find(kToken), std::string::npos);
        EXPECT_EQ(message.find(server.url()), std::string::npos);
    }
}

TEST_F(GitHubClientTest, ErrorTextIsCutToThreeHundredCharactersOrDroppedWhenNotUtf8) {
    std::string thumbs;
    for (int i = 0; i < 400; ++i) thumbs += "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";  // one cluster each
    struct Case {
        std::string body;
        std::string text;
    };
    const Case cases[] = {
        {std::string(500, 'e'), std::string(300, 'e')},
        {thumbs, thumbs.substr(0, 300 * 8)},
        {"bad \xC3\x28 bytes", ""},
    };
    for (const auto& c : cases) {
        server.enqueue(FakeResponse::text(500, c.body));
        auto reply = runUntilDone(client.request("/user"));
        ASSERT_FALSE(reply.has_value());
        EXPECT_EQ(userMessage(reply.error()), "GitHub error 500: " + c.text);
    }
}

TEST_F(GitHubClientTest, PutSendsCompactJsonAndReturnsTheReply) {
    server.enqueue(FakeResponse::json(201, R"({"content": {"sha": "new"}})"));
    Json body = Json::object();
    body["message"] = "Update index";
    body["content"] = "PGgxPg==";
    body["branch"] = "main";
    auto reply = runUntilDone(client.request("/repos/me/site/contents/index.html", "PUT", body));
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->response.status, 201);
    EXPECT_EQ(reply->body, R"({"content": {"sha": "new"}})");
    const auto& r = onlyRequest();
    EXPECT_EQ(r.method, "PUT");
    EXPECT_EQ(r.body, R"({"message":"Update index","content":"PGgxPg==","branch":"main"})");
}

TEST_F(GitHubClientTest, CommitFilePutsTheFileAndNeedsTheNewCommitsSha) {
    server.enqueue(FakeResponse::json(200, R"({"content": {}, "commit": {"sha": "c0ffee"}})"));
    server.enqueue(FakeResponse::json(201, R"({"content": {"sha": "new"}})"));
    GitHubClient::FileCommit commit{
        "me", "site", "main", "docs/a b.html", "Fix typo", "<h1>", std::string("abc123")};
    EXPECT_TRUE(runUntilDone(client.commitFile(commit)).has_value());
    commit.baseSHA.reset();
    auto unread = runUntilDone(client.commitFile(commit));
    ASSERT_FALSE(unread.has_value());
    EXPECT_EQ(unread.error().kind, GitHubError::Kind::Decoding);
    ASSERT_EQ(server.requests().size(), 2u);
    const FakeRequest& put = server.requests()[0];
    EXPECT_EQ(put.method, "PUT");
    EXPECT_EQ(put.path, "/repos/me/site/contents/docs/a b.html");
    EXPECT_EQ(put.body, R"({"message":"Fix typo","content":")" + base64Encode("<h1>") +
                            R"(","branch":"main","sha":"abc123"})");
    EXPECT_EQ(server.requests()[1].body.find("sha"), std::string::npos) << "a new file";

    // Anything that could steer the request elsewhere is refused before it is sent.
    const GitHubClient::FileCommit refused[] = {
        {"me/x", "site", "main", "a.html", "m", "", std::nullopt},
        {"me", "..", "main", "a.html", "m", "", std::nullopt},
        {"me", "site", "a..b", "a.html", "m", "", std::nullopt},
        {"me", "site", "main", "../a.html", "m", "", std::nullopt},
        {"me", "site", "main", "", "m", "", std::nullopt},
    };
    for (const auto& c : refused) {
        auto result = runUntilDone(client.commitFile(c));
        ASSERT_FALSE(result.has_value()) << c.owner << " " << c.repo << " " << c.path;
        EXPECT_EQ(result.error().kind, GitHubError::Kind::InvalidName);
    }
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(GitHubClientTest, RepositoryAndBranchTellAMissingOneByItsStatus) {
    server.enqueue(FakeResponse::json(200, "{}"));
    server.enqueue(FakeResponse::json(404, R"({"message": "Branch not found"})"));
    EXPECT_TRUE(runUntilDone(client.repository("me", "my site")).has_value());
    auto missing = runUntilDone(client.branch("me", "my site", "feature/x"));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, GitHubError::Kind::Http);
    EXPECT_EQ(missing.error().status, 404);
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].path, "/repos/me/my site");
    EXPECT_EQ(server.requests()[1].path, "/repos/me/my site/branches/feature/x");
}

TEST_F(GitHubClientTest, RedirectsAreNotFollowedWithTheToken) {
    FakeServer elsewhere;
    FakeResponse moved = FakeResponse::json(302, "");
    moved.headers = {{"Location", elsewhere.url("/user")}};
    server.enqueue(moved);
    auto reply = runUntilDone(client.request("/user"));
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error().kind, GitHubError::Kind::Http);
    EXPECT_EQ(reply.error().status, 302);
    EXPECT_TRUE(elsewhere.requests().empty());
}

TEST_F(GitHubClientTest, TransportFailuresPassThrough) {
    GitHubClient nowhere(kToken, "http://127.0.0.1:1");
    auto refused = runUntilDone(nowhere.listRepos());
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, GitHubError::Kind::Transport);
    EXPECT_EQ(refused.error().transport.code, ErrorCode::Network);

    Cancellable cancel;
    cancel.cancel();
    auto cancelled = runUntilDone(client.accountInfo(cancel));
    ASSERT_FALSE(cancelled.has_value());
    EXPECT_EQ(cancelled.error().transport.code, ErrorCode::Cancelled);

    // A credential never goes to a plain-http host that is not this machine.
    GitHubClient plain(kToken, "http://example.com");
    auto refusedPlain = runUntilDone(plain.accountInfo());
    ASSERT_FALSE(refusedPlain.has_value());
    EXPECT_EQ(refusedPlain.error().transport.code, ErrorCode::InvalidInput);
}

TEST_F(GitHubClientTest, BaseUrlComesFromTheEnvironmentOnlyWhenSafe) {
    struct Case {
        const char* value;
        std::string expected;
    };
    const Case cases[] = {
        {nullptr, "https://api.github.com"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
        {"https://ghe.example/api/v3", "https://ghe.example/api/v3"},
        {"http://example.com", "https://api.github.com"},
        {"", "https://api.github.com"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value) {
            g_setenv("QV_GITHUB_API_URL", c.value, TRUE);
        } else {
            g_unsetenv("QV_GITHUB_API_URL");
        }
        EXPECT_EQ(GitHubClient::baseURLFromEnvironment(), c.expected);
    }
    g_unsetenv("QV_GITHUB_API_URL");
}

}  // namespace
}  // namespace qv
