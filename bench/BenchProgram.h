#pragma once

// What the programs that time the launched program share: a scratch folder, starting and
// ending the program, reading its memory, a loopback HTTP server for its fakes, the secret
// service it reads keys from, and its local bridge.
#include <arpa/inet.h>
#include <glib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

namespace qv::bench {

// A private scratch folder for one benchmark, removed with its content.
struct Scratch {
    std::filesystem::path path;
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qv-bench-XXXXXX").string();
        path = g_mkdtemp(pattern.data()) != nullptr ? std::filesystem::path(pattern)
                                                    : std::filesystem::path();
    }
    ~Scratch() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::filesystem::path operator/(const std::filesystem::path& child) const {
        return path / child;
    }
};

inline std::filesystem::path selfDir() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

inline bool haveDisplay() {
    return g_getenv("DISPLAY") != nullptr || g_getenv("WAYLAND_DISPLAY") != nullptr;
}

inline pid_t spawn(const std::string& program, const char* argument,
                   const std::map<std::string, std::string>& overrides) {
    gchar** env = g_get_environ();
    for (const auto& [name, value] : overrides) {
        env = g_environ_setenv(env, name.c_str(), value.c_str(), TRUE);
    }
    std::string path = program;
    std::string arg = argument != nullptr ? argument : "";
    gchar* argv[] = {path.data(), argument != nullptr ? arg.data() : nullptr, nullptr};
    GPid pid = 0;
    bool started = g_spawn_async(nullptr, argv, env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                                 &pid, nullptr);
    g_strfreev(env);
    return started ? pid : -1;
}

// Seconds until `file` exists, or a negative value when the child ended or 20 s went by.
inline double waitForFile(pid_t pid, const std::filesystem::path& file,
                          std::chrono::steady_clock::time_point start) {
    using Clock = std::chrono::steady_clock;
    while (Clock::now() - start < std::chrono::seconds(20)) {
        if (std::filesystem::exists(file)) {
            return std::chrono::duration<double>(Clock::now() - start).count();
        }
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return -1;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return -1;
}

// Ends the program as the session would; false unless it exited with status 0 within `bound`.
inline bool stop(pid_t pid, std::chrono::seconds bound = std::chrono::seconds(10)) {
    ::kill(pid, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return false;
}

// One field of a process's memory summary (smaps_rollup) in bytes, 0 when it is gone.
inline std::uint64_t rollupField(pid_t pid, const char* field) {
    gchar* text = nullptr;
    const std::string path = "/proc/" + std::to_string(pid) + "/smaps_rollup";
    if (!g_file_get_contents(path.c_str(), &text, nullptr, nullptr)) return 0;
    std::uint64_t kilobytes = 0;
    const std::string key = std::string("\n") + field + ":";
    if (const char* line = std::strstr(text, key.c_str())) {
        kilobytes = std::strtoull(line + key.size(), nullptr, 10);
    }
    g_free(text);
    return kilobytes * 1024;
}

// Proportional set size of one process in bytes, 0 when it is gone.
inline std::uint64_t pssOf(pid_t pid) { return rollupField(pid, "Pss"); }

// Resident pages, shared or not: unlike PSS, it does not fall when other programs on the machine
// map the same libraries, so it is printed beside PSS to tell the program's change from theirs.
inline std::uint64_t rssOf(pid_t pid) { return rollupField(pid, "Rss"); }

// What a /proc stat file counts: CPU time in ms (user and system) and minor page faults;
// negative CPU when unreadable. Clock ticks, so only sums over many turns say anything.
struct StatCounts {
    double cpuMs = -1;
    double minorFaults = 0;
};
inline StatCounts statCounts(const std::string& path) {
    gchar* text = nullptr;
    if (!g_file_get_contents(path.c_str(), &text, nullptr, nullptr)) return {};
    std::string stat(text);
    g_free(text);
    // The name in parentheses may hold spaces; the fields counted here come after it.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 > stat.size()) return {};
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long ticks = 0, faults = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 10) faults = std::strtoull(field.c_str(), nullptr, 10);
        if (i == 14 || i == 15) ticks += std::strtoull(field.c_str(), nullptr, 10);
    }
    return {static_cast<double>(ticks) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK)),
            static_cast<double>(faults)};
}
inline StatCounts mainThreadCounts(pid_t pid) {
    return statCounts("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat");
}
inline StatCounts processCounts(pid_t pid) {
    return statCounts("/proc/" + std::to_string(pid) + "/stat");
}

// A tiny HTTP/1.1 server on 127.0.0.1 for one kind of answer, each connection on a thread of
// its own; the answer ends when the connection closes.
class LoopbackServer {
public:
    using Answer = std::function<void(int socket, const std::string& requestLine)>;

    explicit LoopbackServer(Answer answer) : answer_(std::move(answer)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 16);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackServer() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
        // Connections run detached, so thousands of them hold no thread once answered.
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return open_ == 0; });
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    static void send(int socket, std::string_view data) {
        while (!data.empty()) {
            ssize_t sent = ::send(socket, data.data(), data.size(), MSG_NOSIGNAL);
            if (sent <= 0) return;
            data.remove_prefix(static_cast<size_t>(sent));
        }
    }

private:
    void serve() {
        while (true) {
            int socket = ::accept(listener_, nullptr, nullptr);
            if (socket < 0) return;
            {
                std::lock_guard lock(mutex_);
                ++open_;
            }
            std::thread([this, socket] {
                std::string request = readRequest(socket);
                answer_(socket, request.substr(0, request.find("\r\n")));
                ::close(socket);
                std::lock_guard lock(mutex_);
                if (--open_ == 0) idle_.notify_all();
            }).detach();
        }
    }
    // Headers and a body of Content-Length bytes.
    static std::string readRequest(int socket) {
        std::string data;
        char buffer[8192];
        size_t bodyStart = std::string::npos;
        size_t want = 0;
        while (true) {
            if (bodyStart == std::string::npos) {
                bodyStart = data.find("\r\n\r\n");
                if (bodyStart != std::string::npos) {
                    bodyStart += 4;
                    std::string lower = data.substr(0, bodyStart);
                    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
                    if (size_t at = lower.find("content-length:"); at != std::string::npos) {
                        want = std::strtoull(lower.c_str() + at + 15, nullptr, 10);
                    }
                }
            }
            if (bodyStart != std::string::npos && data.size() >= bodyStart + want) return data;
            ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
            if (got <= 0) return data;
            data.append(buffer, static_cast<size_t>(got));
        }
    }

    Answer answer_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable idle_;
    int open_ = 0;
};

// Stores a secret for the program in the session's secret service.
inline bool storeSecret(const std::string& account, const std::string& value) {
    gchar* argv[] = {const_cast<gchar*>("secret-tool"),
                     const_cast<gchar*>("store"),
                     const_cast<gchar*>("--label"),
                     const_cast<gchar*>("Quorvane bench"),
                     const_cast<gchar*>("service"),
                     const_cast<gchar*>("app.quorvane.Quorvane"),
                     const_cast<gchar*>("account"),
                     const_cast<gchar*>(account.c_str()),
                     nullptr};
    GPid pid = 0;
    gint input = -1;
    if (!g_spawn_async_with_pipes(
            nullptr, argv, nullptr,
            static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
            nullptr, &pid, &input, nullptr, nullptr, nullptr)) {
        return false;
    }
    (void)::write(input, value.data(), value.size());
    ::close(input);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Asks the program's bridge (its files in `dataDir`) to run the agent on `site` with `prompt`;
// returns when the run has ended, with an empty text on success and what went wrong otherwise.
inline std::string runThroughBridge(const std::filesystem::path& dataDir, const std::string& site,
                                    const std::string& prompt = "Write the long answer") {
    gchar* token = nullptr;
    gchar* port = nullptr;
    const bool read =
        g_file_get_contents((dataDir / "bridge.token").c_str(), &token, nullptr, nullptr) &&
        g_file_get_contents((dataDir / "bridge.port").c_str(), &port, nullptr, nullptr);
    std::string tokenText = read ? g_strstrip(token) : "";
    const int portNumber = read ? std::atoi(port) : 0;
    g_free(token);
    g_free(port);
    if (!read) return "no bridge files";
    int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval timeout{120, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(portNumber));
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return "no bridge on port " + std::to_string(portNumber);
    }
    auto readLine = [socket] {
        std::string line;
        char buffer[4096];
        while (true) {
            ssize_t got = ::recv(socket, buffer, sizeof buffer, MSG_PEEK);
            if (got <= 0) return line;
            const char* end = static_cast<const char*>(std::memchr(buffer, '\n', got));
            const ssize_t take = end ? end - buffer + 1 : got;
            got = ::recv(socket, buffer, static_cast<size_t>(take), 0);
            if (got <= 0) return line;
            line.append(buffer, static_cast<size_t>(got));
            if (line.back() == '\n') {
                line.pop_back();
                return line;
            }
        }
    };
    LoopbackServer::send(socket, "AUTH " + tokenText + "\n");
    std::string problem = readLine();
    if (problem == "OK") {
        LoopbackServer::send(socket, R"({"op":"use","site":")" + site + R"(","prompt":")" + prompt +
                                         R"(","approve":false})"
                                         "\n");
        problem = readLine();
        if (problem.find("\"ok\":true") != std::string::npos) problem.clear();
    }
    ::close(socket);
    return problem;
}

}  // namespace qv::bench
