// A previewed page that floods the inspector, measured on the real program from outside. The
// program starts on its Preview screen with one site whose live address is a loopback page; the
// page asks the server for its go (the server holds that answer until the program has settled),
// floods, then asks for /done. One program start per flood:
// - 2,500 network records with 512 KB addresses, and 25,000 with 50 KB addresses (fetches the
//   server answers at once with an empty 404);
// - 1,000,000 short console lines, and 200,000 console lines of 10 KB (console.log in a loop).
// Figures: RSS and PSS once the page has loaded and the program has settled, their peak while the
// page floods (polled from /proc), the longest main-loop turn (QV_BENCH_LOOP_STATS) from the go
// to 10 s after /done, RSS and PSS 10 s after /done, and what the inspector dropped and kept
// (QV_BENCH_INSPECTOR_COUNTS, written as the program ends). Targets per flood: the longest turn
// at most 50 ms, and PSS and RSS 10 s after /done each at most 50 MiB above the settled figures.
// The web processes' PSS is printed beside it for information. QV_BENCH_FLOODS=1,3 runs only those
// floods (numbered as above). Needs a display; scripts/run-bench gives it one in a session of its
// own.
#include <arpa/inet.h>
#include <glib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "BenchProfile.h"
#include "BenchProgram.h"
#include "BenchRuns.h"
#include "BenchTargets.h"
#include "Services/Settings/SettingsStore.h"

namespace {

namespace fs = std::filesystem;
using namespace qv::bench;

constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kLongestTurnMs = 50;
constexpr double kMemoryAfterMiB = 50;
constexpr auto kAfter = std::chrono::seconds(10);
constexpr auto kPoll = std::chrono::milliseconds(100);

enum class Kind { Network, Console };

struct Flood {
    const char* name;
    Kind kind;
    int count;
    int bytes;
};

constexpr Flood kFloods[] = {
    {"2,500 network records, 512 KB addresses", Kind::Network, 2'500, 512 * 1024},
    {"25,000 network records, 50 KB addresses", Kind::Network, 25'000, 50 * 1024},
    {"1,000,000 short console lines", Kind::Console, 1'000'000, 0},
    {"200,000 console lines of 10 KB", Kind::Console, 200'000, 10 * 1024},
};

// The page: it asks for its go, floods, and says it is done. Network floods keep six fetches
// in flight, as a browser does per host.
std::string pageFor(const Flood& flood) {
    std::string script = "const count = " + std::to_string(flood.count) +
                         ", bytes = " + std::to_string(flood.bytes) + ";\n";
    if (flood.kind == Kind::Network) {
        script += R"(
async function flood() {
  const pad = 'u'.repeat(bytes);
  let next = 0;
  async function worker() {
    while (next < count) {
      const i = next++;
      try { await fetch('/r/' + i + '?' + pad); } catch (e) {}
    }
  }
  await Promise.all(Array.from({ length: 6 }, worker));
}
)";
    } else {
        script += R"(
async function flood() {
  const pad = bytes > 0 ? 'c'.repeat(bytes) : '';
  for (let i = 0; i < count; i++) console.log('line ' + i + ' ' + pad);
}
)";
    }
    script += R"(
async function run() {
  try { await fetch('/start'); } catch (e) {}
  await flood();
  try { await fetch('/done'); } catch (e) {}
}
run();
)";
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>Flood</title></head>"
           "<body><p>Flooding the inspector.</p><script>" +
           script + "</script></body></html>";
}

// Serves the page and its control addresses from one thread, keeping each connection open for
// the next request as a browser expects: a thread and a connection per fetch made tens of
// thousands of long-address fetches outlast the benchmark. /start is held until go() (or the
// end), so the page floods only once the program has settled.
class PageServer {
public:
    explicit PageServer(std::string page) : page_(std::move(page)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 64);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        thread_ = std::thread([this] { serve(); });
    }
    ~PageServer() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        go();
        thread_.join();
        ::close(listener_);
        ::close(wake_);
    }
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

    void go() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
            changed_.notify_all();
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
    }
    // Whether the page asked for its go, or said it is done, within `bound`.
    bool waitForStart(std::chrono::seconds bound) { return waitFor(started_, bound); }
    bool waitForDone(std::chrono::seconds bound) { return waitFor(done_, bound); }
    std::int64_t doneAt() {
        std::lock_guard lock(mutex_);
        return doneAt_;
    }

private:
    struct Connection {
        int socket;
        std::string data;
        // Where the search for the end of the headers goes on from.
        std::size_t scanned = 0;
    };

    bool waitFor(bool& flag, std::chrono::seconds bound) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, bound, [&flag] { return flag; });
    }

    static void send(int socket, std::string_view data) {
        while (!data.empty()) {
            const ssize_t sent = ::send(socket, data.data(), data.size(), MSG_NOSIGNAL);
            if (sent <= 0) return;
            data.remove_prefix(static_cast<std::size_t>(sent));
        }
    }

    static std::string reply(std::string_view status, std::string_view type,
                             std::string_view body) {
        std::string out = "HTTP/1.1 ";
        out += status;
        out += "\r\nCache-Control: no-store\r\nContent-Type: ";
        out += type;
        out += "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
        out += body;
        return out;
    }

    // The request's path up to its query; the addresses' pads are never copied.
    static std::string_view pathOf(std::string_view request) {
        const std::size_t from = request.find(' ');
        if (from == std::string_view::npos) return {};
        const std::size_t to = request.find_first_of(" ?\r", from + 1);
        return request.substr(from + 1, to == std::string_view::npos ? 0 : to - from - 1);
    }

    // Answers every whole request that `connection` holds.
    void answer(Connection& connection, std::vector<int>& held) {
        for (;;) {
            const std::size_t end = connection.data.find("\r\n\r\n", connection.scanned);
            if (end == std::string::npos) {
                connection.scanned = connection.data.size() < 3 ? 0 : connection.data.size() - 3;
                return;
            }
            bool ok = false;
            const std::string_view path = pathOf(connection.data);
            if (path == "/") {
                send(connection.socket, reply("200 OK", "text/html; charset=utf-8", page_));
            } else if (path == "/start") {
                std::lock_guard lock(mutex_);
                started_ = true;
                changed_.notify_all();
                ok = released_;
                if (!released_) held.push_back(connection.socket);
            } else if (path == "/done") {
                std::lock_guard lock(mutex_);
                done_ = true;
                doneAt_ = g_get_monotonic_time();
                changed_.notify_all();
                ok = true;
            } else {
                send(connection.socket, reply("404 Not Found", "text/plain", ""));
            }
            if (ok) send(connection.socket, reply("200 OK", "text/plain", "ok"));
            // The pages' requests are GETs: no body follows the headers.
            connection.data.erase(0, end + 4);
            connection.scanned = 0;
        }
    }

    void serve() {
        std::vector<Connection> connections;
        std::vector<int> held;
        std::vector<pollfd> polled;
        std::vector<char> buffer(256 * 1024);
        for (;;) {
            polled.clear();
            polled.push_back({listener_, POLLIN, 0});
            polled.push_back({wake_, POLLIN, 0});
            for (const Connection& c : connections) polled.push_back({c.socket, POLLIN, 0});
            if (::poll(polled.data(), polled.size(), -1) < 0) continue;
            if (polled[1].revents != 0) {
                std::uint64_t count = 0;
                [[maybe_unused]] const ssize_t read = ::read(wake_, &count, sizeof count);
                std::lock_guard lock(mutex_);
                if (released_) {
                    for (int socket : held) send(socket, reply("200 OK", "text/plain", "ok"));
                    held.clear();
                }
                if (finished_) break;
            }
            std::vector<Connection> open;
            for (std::size_t i = 0; i < connections.size(); ++i) {
                Connection& c = connections[i];
                if (polled[i + 2].revents == 0) {
                    open.push_back(std::move(c));
                    continue;
                }
                const ssize_t got = ::recv(c.socket, buffer.data(), buffer.size(), 0);
                if (got <= 0) {
                    std::erase(held, c.socket);
                    ::close(c.socket);
                    continue;
                }
                c.data.append(buffer.data(), static_cast<std::size_t>(got));
                answer(c, held);
                open.push_back(std::move(c));
            }
            connections = std::move(open);
            if (polled[0].revents != 0) {
                const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (socket >= 0) connections.push_back({socket, {}, 0});
            }
        }
        for (const Connection& c : connections) ::close(c.socket);
    }

    std::string page_;
    int listener_ = -1;
    int wake_ = -1;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool started_ = false;
    bool released_ = false;
    bool done_ = false;
    bool finished_ = false;
    std::int64_t doneAt_ = 0;
    std::thread thread_;
};

pid_t parentOf(pid_t pid) {
    gchar* text = nullptr;
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    if (!g_file_get_contents(path.c_str(), &text, nullptr, nullptr)) return 0;
    pid_t parent = 0;
    if (const char* close = std::strrchr(text, ')')) std::sscanf(close + 1, " %*c %d", &parent);
    g_free(text);
    return parent;
}

// The summed PSS of every process below `root`: WebKit's web and network processes.
std::uint64_t descendantsPss(pid_t root) {
    std::uint64_t total = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
        const auto pid = static_cast<pid_t>(std::stol(name));
        for (pid_t up = parentOf(pid), hops = 0; up > 1 && hops < 8; up = parentOf(up), ++hops) {
            if (up == root) {
                total += pssOf(pid);
                break;
            }
        }
    }
    return total;
}

struct Memory {
    double rss = 0;
    double pss = 0;
    double web = 0;
};

Memory memoryOf(pid_t pid) {
    return {static_cast<double>(rssOf(pid)) / kMiB, static_cast<double>(pssOf(pid)) / kMiB,
            static_cast<double>(descendantsPss(pid)) / kMiB};
}

// Waits until the program's RSS moves by less than 1 MiB over a second (at most `bound`): the
// page has loaded and the program has done with it.
void settle(pid_t pid, std::chrono::seconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    double last = static_cast<double>(rssOf(pid)) / kMiB;
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double now = static_cast<double>(rssOf(pid)) / kMiB;
        if (std::abs(now - last) < 1.0) return;
        last = now;
    }
}

// The longest main-loop turn that began between `from` and `until` (monotonic microseconds).
std::optional<double> longestTurn(const fs::path& file, std::int64_t from, std::int64_t until,
                                  const char* kind = "turn") {
    gchar* text = nullptr;
    if (!g_file_get_contents(file.c_str(), &text, nullptr, nullptr)) return std::nullopt;
    std::istringstream lines(text);
    g_free(text);
    std::int64_t at = 0;
    std::int64_t micros = 0;
    double longest = 0;
    static const double shown =
        g_getenv("QV_BENCH_TURNS") ? std::atof(g_getenv("QV_BENCH_TURNS")) : -1;
    while (lines >> at >> micros) {
        if (at < from || at > until) continue;
        const double took = static_cast<double>(micros) / 1000.0;
        longest = std::max(longest, took);
        // For a profile taken with perf record -k mono: the turn's place on the same clock.
        if (shown >= 0 && took > shown) {
            std::printf("  %s %.1f ms (from %.6f)\n", kind, took, static_cast<double>(at) / 1e6);
        }
    }
    return longest;
}

// "name value" lines.
std::map<std::string, long long> readCounts(const fs::path& file) {
    std::map<std::string, long long> counts;
    gchar* text = nullptr;
    if (!g_file_get_contents(file.c_str(), &text, nullptr, nullptr)) return counts;
    std::istringstream lines(text);
    g_free(text);
    std::string name;
    long long value = 0;
    while (lines >> name >> value) counts[name] = value;
    return counts;
}

struct Figures {
    Memory before;
    Memory peak;
    Memory after;
    double longestTurn = 0;
    // The main thread's CPU time in its most costly turn: on a loaded machine the longest turn's
    // wall time is mostly time other programs held the CPU.
    double costliestTurnCpu = 0;
    double floodSeconds = 0;
    std::map<std::string, long long> counts;
};

// One program start for one flood; what went wrong, or nothing.
std::string runFlood(const Flood& flood, const fs::path& program, Figures& figures) {
    Scratch dir;
    PageServer server(pageFor(flood));
    {
        auto store = qv::bench::openProfileSettings(dir);
        qv::SettingsStore& settings = *store;
        settings.setHasCompletedOnboarding(true);
        qv::SiteWorkspace site;
        site.name = "Flood";
        site.gitOwner = "octo";
        site.gitRepo = "flood";
        site.deploymentConfig["liveURL"] = server.url();
        settings.setWorkspaces({site});
        settings.setActiveWorkspaceID(site.id);
        settings.setNotificationSoundsEnabled(false);
    }
    qv::bench::writeProfilePreferences(dir, {{"shell.destination", "Preview"}});

    const fs::path marker = dir / "first-frame";
    const fs::path stats = dir / "loop-stats";
    const fs::path cpuStats = dir / "loop-cpu";
    const fs::path counts = dir / "inspector-counts";
    auto environment = launchEnvironment(dir.path, dir / "settings");
    environment["QV_BENCH_FIRST_FRAME"] = marker.string();
    environment["QV_BENCH_LOOP_STATS"] = stats.string();
    environment["QV_BENCH_LOOP_CPU_STATS"] = cpuStats.string();
    environment["QV_BENCH_INSPECTOR_COUNTS"] = counts.string();

    const auto launched = LoopClock::now();
    const pid_t app = spawn(program.string(), nullptr, environment);
    if (app <= 0 || waitForFile(app, marker, launched) < 0) {
        if (app > 0) stop(app);
        return "no first frame";
    }
    std::string problem;
    std::int64_t from = 0;
    std::int64_t until = 0;
    if (!server.waitForStart(std::chrono::seconds(60))) {
        problem = "the page never asked for its go";
    } else {
        settle(app, std::chrono::seconds(20));
        figures.before = memoryOf(app);
        figures.peak = figures.before;
        from = g_get_monotonic_time();
        server.go();
        // The flood's bound is generous: the 10 KB lines take minutes on a slow machine.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(15);
        while (!server.waitForDone(std::chrono::seconds(0))) {
            if (std::chrono::steady_clock::now() > deadline) {
                problem = "the page did not finish within 15 minutes";
                break;
            }
            const Memory now = memoryOf(app);
            figures.peak.rss = std::max(figures.peak.rss, now.rss);
            figures.peak.pss = std::max(figures.peak.pss, now.pss);
            figures.peak.web = std::max(figures.peak.web, now.web);
            if (now.rss == 0) {
                problem = "the program ended during the flood";
                break;
            }
            std::this_thread::sleep_for(kPoll);
        }
    }
    if (problem.empty()) {
        const std::int64_t done = server.doneAt();
        figures.floodSeconds = static_cast<double>(done - from) / 1e6;
        // The specified wait after the page stops: memory is read once it has gone by.
        const auto end = std::chrono::steady_clock::now() + kAfter;
        while (std::chrono::steady_clock::now() < end) {
            const Memory now = memoryOf(app);
            figures.peak.rss = std::max(figures.peak.rss, now.rss);
            figures.peak.pss = std::max(figures.peak.pss, now.pss);
            figures.peak.web = std::max(figures.peak.web, now.web);
            std::this_thread::sleep_for(kPoll);
        }
        figures.after = memoryOf(app);
        until = g_get_monotonic_time();
        if (g_getenv("QV_BENCH_TURNS") != nullptr) {
            std::printf("  go %.6f, done %.6f, end %.6f\n", static_cast<double>(from) / 1e6,
                        static_cast<double>(done) / 1e6, static_cast<double>(until) / 1e6);
        }
    }
    if (!stop(app, std::chrono::seconds(60)) && problem.empty())
        problem = "no clean exit on SIGTERM";
    if (problem.empty()) {
        std::optional<double> longest = longestTurn(stats, from, until);
        if (!longest) return "no loop statistics";
        figures.longestTurn = *longest;
        figures.costliestTurnCpu = longestTurn(cpuStats, from, until, "cpu").value_or(0);
        figures.counts = readCounts(counts);
    }
    return problem;
}

std::vector<int> chosenFloods() {
    std::vector<int> chosen;
    const char* set = g_getenv("QV_BENCH_FLOODS");
    std::istringstream list(set != nullptr ? set : "");
    std::string item;
    while (std::getline(list, item, ',')) {
        const int n = std::atoi(item.c_str());
        if (n >= 1 && n <= static_cast<int>(std::size(kFloods))) chosen.push_back(n - 1);
    }
    if (chosen.empty()) {
        for (int i = 0; i < static_cast<int>(std::size(kFloods)); ++i) chosen.push_back(i);
    }
    return chosen;
}

std::string count(const std::map<std::string, long long>& counts, const char* name) {
    auto found = counts.find(name);
    return found == counts.end() ? "-" : std::to_string(found->second);
}

}  // namespace

int main() {
    Targets targets;
    const fs::path program = selfDir() / "quorvane";
    if (!haveDisplay() || !fs::exists(program)) {
        targets.unmeasured("longest main-loop turn under a page's flood",
                           "needs a display and the quorvane program beside this one", "ms",
                           kLongestTurnMs);
        return targets.verdict();
    }
    struct Row {
        int index;
        std::string problem;
        Figures figures;
    };
    std::vector<Row> rows;
    for (int index : chosenFloods()) {
        Row row{index, {}, {}};
        std::printf("flood %d: %s\n", index + 1, kFloods[index].name);
        std::fflush(stdout);
        row.problem = runFlood(kFloods[index], program, row.figures);
        rows.push_back(std::move(row));
    }

    std::printf("\n%-42s %8s %8s %7s | %-17s | %-17s | %-17s | %9s | %8s %8s %8s\n",
                "flood (MiB: RSS / PSS)", "longest", "CPU", "flood", "before", "peak", "10 s after",
                "web PSS", "dropped", "console", "network");
    for (const Row& row : rows) {
        const Figures& f = row.figures;
        if (!row.problem.empty()) {
            std::printf("%-42s %s\n", kFloods[row.index].name, row.problem.c_str());
            continue;
        }
        std::printf(
            "%-42s %6.1fms %6.1fms %6.1fs | %7.1f / %7.1f | %7.1f / %7.1f | %7.1f / %7.1f | "
            "%4.0f/%4.0f | %8s %8s %8s\n",
            kFloods[row.index].name, f.longestTurn, f.costliestTurnCpu, f.floodSeconds,
            f.before.rss, f.before.pss, f.peak.rss, f.peak.pss, f.after.rss, f.after.pss,
            f.before.web, f.after.web, count(f.counts, "dropped").c_str(),
            count(f.counts, "console").c_str(), count(f.counts, "network").c_str());
    }
    std::printf(
        "(longest: main-loop turn from the go to 10 s after the page stopped; CPU: the main "
        "thread's CPU time in its costliest turn then; web PSS: the web "
        "processes before / 10 s after; dropped: page messages the inspector dropped unread; "
        "console, network: records it keeps)\n\n");
    std::fflush(stdout);

    for (const Row& row : rows) {
        const std::string name = "flood " + std::to_string(row.index + 1);
        if (!row.problem.empty()) {
            targets.unmeasured(name + " longest main-loop turn", row.problem, "ms", kLongestTurnMs);
            targets.unmeasured(name + " PSS 10 s after against before", row.problem, "MiB",
                               kMemoryAfterMiB);
            targets.unmeasured(name + " RSS 10 s after against before", row.problem, "MiB",
                               kMemoryAfterMiB);
            continue;
        }
        const Figures& f = row.figures;
        targets.check(name + " longest main-loop turn", f.longestTurn, "ms", kLongestTurnMs);
        targets.check(name + " costliest main-loop turn in CPU time", f.costliestTurnCpu, "ms",
                      kLongestTurnMs);
        targets.check(name + " PSS 10 s after against before", f.after.pss - f.before.pss, "MiB",
                      kMemoryAfterMiB);
        targets.check(name + " RSS 10 s after against before", f.after.rss - f.before.rss, "MiB",
                      kMemoryAfterMiB);
    }
    return targets.verdict();
}
