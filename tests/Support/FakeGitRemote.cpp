/*
 * Wraps git's command line for tests and bridges HTTP to git's CGI program. runGit and gitOutput
 * start git and wait for its exit. FakeGitRemote registers two routes per repository, both leading
 * to answer, which checks the credential, passes the request to `git http-backend` as environment
 * variables and standard input, and turns its output back into a FakeResponse. Each accepted
 * request starts its own process.
 */
#include "Support/FakeGitRemote.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Platform/Core/Base64.h"

namespace qv::test {

void runGit(const std::filesystem::path& dir, std::vector<std::string> args) {
    // The -c options come before the subcommand, where git reads them as settings for this run
    // alone, so the tests do not depend on the user's own name or branch setting.
    std::vector<std::string> argv = {"git",
                                     "-c",
                                     "user.name=Test",
                                     "-c",
                                     "user.email=test@example.com",
                                     "-c",
                                     "init.defaultBranch=main"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    // These pointers reach into argv's strings, so argv must not change until the spawn is over;
    // g_spawn_sync needs the closing null.
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    gchar* err = nullptr;
    gint status = 0;
    GError* error = nullptr;
    bool ok =
        g_spawn_sync(dir.c_str(), raw.data(), nullptr,
                     static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL),
                     nullptr, nullptr, nullptr, &err, &status, &error);
    // A failed ASSERT leaves only this function, so the caller runs on with the test already
    // marked as failed.
    ASSERT_TRUE(ok) << (error ? error->message : "");
    ASSERT_TRUE(g_spawn_check_wait_status(status, nullptr)) << args[0] << ": " << (err ? err : "");
    g_free(err);
}

std::string gitOutput(const std::filesystem::path& dir, std::vector<std::string> args) {
    std::vector<std::string> argv = {"git"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    gchar* out = nullptr;
    gint status = 0;
    bool ok =
        g_spawn_sync(dir.c_str(), raw.data(), nullptr,
                     static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL),
                     nullptr, nullptr, &out, nullptr, &status, nullptr);
    std::string text = ok && g_spawn_check_wait_status(status, nullptr) && out ? out : "";
    g_free(out);
    return text;
}

FakeGitRemote::FakeGitRemote(std::filesystem::path projectRoot, std::string token)
    : projectRoot_(std::move(projectRoot)),
      expectedAuthorization_("Basic " + base64Encode("x-access-token:" + token)) {}

void FakeGitRemote::serve(const std::string& owner, const std::string& repo) {
    std::string prefix = "/" + owner + "/" + repo + ".git";
    auto handler = [this](const FakeRequest& r) { return answer(r); };
    // These two are what a clone or fetch asks for; a push would POST to /git-receive-pack, which
    // has no route.
    server_.route("GET", prefix + "/info/refs", handler);
    server_.route("POST", prefix + "/git-upload-pack", handler);
}

FakeResponse FakeGitRemote::answer(const FakeRequest& request) {
    // A missing header compares unequal to the string, so it is refused as well.
    if (request.header("Authorization") != expectedAuthorization_) {
        ++refused_;
        FakeResponse denied = FakeResponse::text(401, "Unauthorized");
        denied.headers = {{"WWW-Authenticate", "Basic realm=\"GitHub\""}};
        return denied;
    }

    // The server is single-threaded and git's client waits for this answer, so running the CGI
    // program to its end right here is safe.
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(static_cast<GSubprocessFlags>(
        G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE |
        G_SUBPROCESS_FLAGS_STDERR_SILENCE));
    // http-backend finds the repository by joining GIT_PROJECT_ROOT and PATH_INFO: root "/tmp/r"
    // and path "/acme/site.git/info/refs" lead to "/tmp/r/acme/site.git". GIT_HTTP_EXPORT_ALL lets
    // it serve repositories that lack the git-daemon-export-ok file.
    auto set = [&](const char* name, const std::string& value) {
        g_subprocess_launcher_setenv(launcher, name, value.c_str(), TRUE);
    };
    set("GIT_PROJECT_ROOT", projectRoot_.string());
    set("GIT_HTTP_EXPORT_ALL", "1");
    set("REQUEST_METHOD", request.method);
    set("PATH_INFO", request.path);
    set("QUERY_STRING", request.query);
    set("CONTENT_TYPE", request.header("Content-Type").value_or(""));
    set("CONTENT_LENGTH", std::to_string(request.body.size()));
    set("REMOTE_ADDR", "127.0.0.1");
    // git may gzip a large request body, and the backend unpacks it only when told of the
    // encoding.
    if (auto encoding = request.header("Content-Encoding")) set("HTTP_CONTENT_ENCODING", *encoding);
    if (auto protocol = request.header("Git-Protocol")) set("GIT_PROTOCOL", *protocol);
    const char* argv[] = {"git", "http-backend", nullptr};
    GError* error = nullptr;
    GSubprocess* proc = g_subprocess_launcher_spawnv(launcher, argv, &error);
    g_object_unref(launcher);
    if (proc == nullptr) {
        std::string message = error ? error->message : "spawn failed";
        if (error) g_error_free(error);
        return FakeResponse::text(500, message);
    }
    GBytes* input = g_bytes_new(request.body.data(), request.body.size());
    GBytes* output = nullptr;
    // Feeds the input and reads the output together, so neither pipe can fill up and stall the
    // other. The exit status is not looked at: false means that the exchange itself failed.
    bool ok = g_subprocess_communicate(proc, input, nullptr, &output, nullptr, &error);
    g_bytes_unref(input);
    g_object_unref(proc);
    if (!ok) {
        std::string message = error ? error->message : "http-backend failed";
        if (error) g_error_free(error);
        return FakeResponse::text(500, message);
    }
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(output, &size));
    // Built with its length because pack data can hold zero bytes.
    std::string cgi(data ? data : "", size);
    g_bytes_unref(output);

    // CGI output: header lines, a blank line, then the body.
    FakeResponse response;
    response.contentType = "application/octet-stream";
    // "A: b\r\n\r\nXY" gives end 4 and bodyStart 8, so the body is "XY". Output with no blank line
    // counts as head alone, with an empty body.
    size_t end = cgi.find("\r\n\r\n");
    size_t bodyStart = end == std::string::npos ? std::string::npos : end + 4;
    if (end == std::string::npos) {
        end = cgi.find("\n\n");
        bodyStart = end == std::string::npos ? cgi.size() : end + 2;
    }
    std::string head = cgi.substr(0, std::min(end, cgi.size()));
    response.body = cgi.substr(std::min(bodyStart, cgi.size()));
    size_t pos = 0;
    while (pos < head.size()) {
        size_t eol = head.find('\n', pos);
        if (eol == std::string::npos) eol = head.size();
        std::string line = head.substr(pos, eol - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        pos = eol + 1;
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        if (g_ascii_strcasecmp(name.c_str(), "Status") == 0) {
            // atoi stops at the space, so "404 Not Found" gives 404; without a Status line the
            // default 200 stays.
            response.status = std::atoi(value.c_str());
        } else if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
            response.contentType = value;
        } else {
            response.headers.push_back({name, value});
        }
    }
    return response;
}

}  // namespace qv::test
