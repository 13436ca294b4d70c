/*
 * Turns a flat map of paths into GET routes on a FakeServer, with folders derived from the slashes
 * in the paths. Files and overrides are gathered first; publish then builds each JSON answer and
 * registers it, so later changes show only after another publish. Requests are not stored here:
 * requestedPaths reads them back from the server, which is held by reference and must outlive this
 * object.
 */
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Platform/Core/Base64.h"
#include "Platform/Core/Json.h"
#include "Support/FakeServer.h"

namespace qv::test {

// GitHub's contents API for one repository, served from a map of file paths to texts.
class FakeGitHub {
public:
    explicit FakeGitHub(FakeServer& server, std::string owner = "acme", std::string repo = "site")
        : server_(server), prefix_("/repos/" + owner + "/" + repo + "/contents/") {}

    void addFile(const std::string& path, std::string content) { files_[path] = content; }
    // An answer for one path that overrides the repository (an error, a binary file, ...).
    void override(const std::string& path, FakeResponse response) {
        // emplace keeps the first override given for a path; a second one for the same path is
        // ignored.
        overrides_.emplace(path, std::move(response));
    }

    // Registers a route for every file and folder, and for each path in `missing` a 404.
    void publish(const std::vector<std::string>& missing = {}) {
        // The root is there from the start, so an empty repository still answers with an empty
        // listing. "a/b/c.txt" has slashes at 1 and 3 and adds "a" and "a/b".
        std::set<std::string> folders{""};
        for (const auto& [path, content] : files_) {
            for (std::size_t slash = path.find('/'); slash != std::string::npos;
                 slash = path.find('/', slash + 1)) {
                folders.insert(path.substr(0, slash));
            }
        }
        for (const auto& [path, content] : files_) {
            // The size counts the raw bytes, not the longer base64 text.
            std::string body = dumpJson(Json{{"type", "file"},
                                             {"path", path},
                                             {"sha", "sha-" + path},
                                             {"size", content.size()},
                                             {"encoding", "base64"},
                                             {"content", base64Encode(content)}});
            serve(path, FakeResponse::json(200, body));
        }
        for (const std::string& folder : folders) {
            Json entries = Json::array();
            for (const std::string& sub : folders) {
                // parentOf("") is "" too, so without the empty check the root would list itself as
                // a subfolder.
                if (!sub.empty() && parentOf(sub) == folder) {
                    entries.push_back({{"type", "dir"}, {"path", sub}, {"sha", "d"}});
                }
            }
            for (const auto& [path, content] : files_) {
                if (parentOf(path) == folder) {
                    entries.push_back({{"type", "file"},
                                       {"path", path},
                                       {"sha", "sha-" + path},
                                       {"size", content.size()}});
                }
            }
            serve(folder, FakeResponse::json(200, dumpJson(entries)));
        }
        // Served last, so a path that is also a file ends up as a 404, unless it has an override.
        for (const std::string& path : missing) {
            serve(path, FakeResponse::json(404, R"({"message":"Not Found"})"));
        }
    }

    // The repository paths asked for, in order ("" for the root).
    std::vector<std::string> requestedPaths() const {
        std::vector<std::string> out;
        for (const FakeRequest& request : server_.requests()) {
            if (request.path.starts_with(prefix_))
                out.push_back(request.path.substr(prefix_.size()));
        }
        return out;
    }

private:
    static std::string parentOf(const std::string& path) {
        std::size_t slash = path.rfind('/');
        return slash == std::string::npos ? std::string() : path.substr(0, slash);
    }
    void serve(const std::string& path, FakeResponse response) {
        auto it = overrides_.find(path);
        FakeResponse answer = it != overrides_.end() ? it->second : std::move(response);
        // The handler owns a copy, so it can answer any number of requests.
        server_.route("GET", prefix_ + path, [answer](const FakeRequest&) { return answer; });
    }

    FakeServer& server_;
    std::string prefix_;
    std::map<std::string, std::string> files_;
    std::map<std::string, FakeResponse> overrides_;
};

}  // namespace qv::test
