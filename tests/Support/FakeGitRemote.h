#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Support/FakeServer.h"

namespace qv::test {

// Runs a set-up git command in `dir` (with a test author and "main" as the first branch) and
// fails the calling test when it does not succeed.
void runGit(const std::filesystem::path& dir, std::vector<std::string> args);
// Runs git in `dir` and gives what it printed; empty when it failed.
std::string gitOutput(const std::filesystem::path& dir, std::vector<std::string> args);

// Serves the bare repositories under `projectRoot` over smart HTTP on 127.0.0.1 through
// `git http-backend`, the way GitHub serves them: "/OWNER/REPO.git". Every request must carry
// the token as GitHub's Basic credential ("x-access-token:" and the token); others get a 401.
class FakeGitRemote {
public:
    FakeGitRemote(std::filesystem::path projectRoot, std::string token);

    // Makes the routes for one repository; its bare repository is projectRoot/OWNER/REPO.git.
    void serve(const std::string& owner, const std::string& repo);

    // "http://127.0.0.1:PORT/", the prefix that owner and repository follow.
    std::string base() const { return server_.url("/"); }
    const FakeServer& server() const { return server_; }
    int refusedRequests() const { return refused_; }

private:
    FakeResponse answer(const FakeRequest& request);

    std::filesystem::path projectRoot_;
    std::string expectedAuthorization_;
    FakeServer server_;
    int refused_ = 0;
};

}  // namespace qv::test
