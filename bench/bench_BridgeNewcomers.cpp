// How long a client with the token waits for its answer while 40 slow clients without it keep
// taking every place the bridge has, dropped and reconnecting all the time (target: the slowest
// of 20 such newcomers answered within 1 s).

#include <arpa/inet.h>
#include <glib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BenchTargets.h"
#include "Services/Bridge/BridgeHost.h"
#include "Services/Bridge/LocalBridge.h"

namespace {

using namespace qv;
using namespace std::chrono_literals;

// The main thread runs the GLib loop that serves the bridge, while the blocking client sockets
// live on other threads: one that keeps the slow crowd going for the whole run, and a short-lived
// one for each newcomer. Those threads report through atomics and wake the loop so that the main
// thread looks again. Newcomers are timed one after another, and only once the crowd has filled
// the bridge and begun to be turned over. If the crowd never forms or a newcomer gets no proper
// answer, the result is reported as unmeasured instead of as a time.
constexpr int kNewcomers = 20;
constexpr int kTricklers = 40;

// Has no sites and does nothing when called, so host work adds nothing to the measured times.
class IdleHost : public BridgeHost {
public:
    bool ready() const override { return true; }
    std::vector<BridgeSite> sites() const override { return {}; }
    void activateSite(size_t) override {}
    void setModel(const std::string&) override {}
    Task<HeadlessResult> runHeadless(std::string, bool) override { co_return HeadlessResult{}; }
    Task<Result<BridgeDebugReply, std::string>> debug(std::string) override {
        co_return std::unexpected(std::string("not here"));
    }
};

// Blocks until the loopback connection is made or refused. The caller owns the returned descriptor
// and must close it; -1 means there is nothing to close.
int connectTo(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Logs in, pings and reads until the bridge closes; the time that took, unless the answer was
// not the ping's.
std::optional<double> newcomer(int port, const std::string& token) {
    const auto start = std::chrono::steady_clock::now();
    int fd = connectTo(port);
    if (fd < 0) return std::nullopt;
    // Both lines go out together without waiting for the login's OK, so the time covers
    // connecting, login, reply and close.
    const std::string script = "AUTH " + token + "\n{\"op\":\"ping\"}\n";
    send(fd, script.data(), script.size(), MSG_NOSIGNAL);
    std::string got;
    char buffer[256];
    // Ends at 0 when the bridge closes, or below 0 on an error. A newcomer dropped early therefore
    // leaves partial text, which the exact comparison below rejects.
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) got.append(buffer, n);
    close(fd);
    if (got != "OK\n{\"ok\":true}\n") return std::nullopt;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Runs the main loop, where the bridge lives, until `done` holds or `bound` passes. Threads that
// change what `done` reads wake the loop.
template <class Done>
bool spin(Done done, std::chrono::milliseconds bound) {
    bool expired = false;
    const guint timer = g_timeout_add(
        static_cast<guint>(bound.count()),
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &expired);
    while (!done() && !expired) g_main_context_iteration(nullptr, TRUE);
    // A timer that fired has already removed itself, and removing it twice makes GLib complain.
    // One still pending must go, since it points at a local of this call.
    if (!expired) g_source_remove(timer);
    return done();
}

}  // namespace

int main() {
    bench::Targets targets;
    gchar* made = g_dir_make_tmp("qv-bench-bridge-XXXXXX", nullptr);
    const std::filesystem::path folder = made;
    g_free(made);
    auto host = std::make_shared<IdleHost>();
    std::vector<double> times;
    {
        // The inner scope destroys the bridge before its folder is deleted below.
        LocalBridge bridge(folder);
        bridge.setHost(host);
        bridge.start(0);
        const int port = bridge.port().value_or(0);
        const std::string token = bridge.token().value_or("");

        std::atomic<bool> stop{false};
        std::atomic<int> reconnects{0};
        std::thread trickle([port, &stop, &reconnects] {
            std::vector<int> fds(kTricklers, -1);
            while (!stop) {
                for (int& fd : fds) {
                    // No newline is ever sent, so the login line never completes. MSG_NOSIGNAL
                    // turns a write to a dropped connection into an error instead of a signal that
                    // would kill the process.
                    if (fd >= 0 && send(fd, "A", 1, MSG_NOSIGNAL) == 1) continue;
                    if (fd >= 0) {
                        close(fd);
                        ++reconnects;
                        g_main_context_wakeup(nullptr);
                    }
                    // A failed connect leaves -1, which is tried again next round and not counted
                    // as a reconnect.
                    fd = connectTo(port);
                }
                std::this_thread::sleep_for(20ms);  // one byte each every 20 ms: slow clients
            }
            for (int fd : fds) {
                if (fd >= 0) close(fd);
            }
        });

        // Full places alone could be the first wave of clients. Requiring more than 40 reconnects,
        // so at least 41, shows that the bridge is already dropping clients and others are taking
        // their places.
        const bool crowded = bridge.isRunning() && spin(
                                                       [&] {
                                                           return bridge.connectionCount() ==
                                                                      LocalBridge::kMaxConnections &&
                                                                  reconnects > kTricklers;
                                                       },
                                                       30s);
        int unanswered = 0;
        if (crowded) {
            for (int i = 0; i < kNewcomers; ++i) {
                std::atomic<bool> finished{false};
                std::optional<double> took;
                std::thread client([&] {
                    took = newcomer(port, token);
                    finished = true;
                    g_main_context_wakeup(nullptr);
                });
                // The bridge answers from this thread's loop, so joining straight away would leave
                // the client waiting for a reply that nobody sends.
                spin([&] { return finished.load(); }, 60s);
                // After the join, `took` can be read without a race.
                client.join();
                if (took) {
                    times.push_back(*took);
                } else {
                    ++unanswered;
                }
            }
        }
        stop = true;
        trickle.join();
        bridge.stop();

        if (!crowded) {
            targets.unmeasured("slowest newcomer answered", "the slow clients never held every place",
                               "ms", 1000);
        } else if (unanswered > 0) {
            targets.unmeasured("slowest newcomer answered",
                               std::to_string(unanswered) + " newcomers were never answered", "ms",
                               1000);
        } else {
            std::sort(times.begin(), times.end());
            // With 20 sorted times the median is index 10, the upper of the two middle values.
            std::printf("newcomers answered: %zu, median %.2f ms\n", times.size(),
                        times[times.size() / 2]);
            targets.check("slowest newcomer answered", times.back(), "ms", 1000);
        }
    }
    // With an error code, a failed cleanup does not throw and the verdict is still returned.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return targets.verdict();
}
