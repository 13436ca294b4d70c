// A page that posts console messages in a loop: 1,000,000 of them go through the message handler
// into the record store. Targets: the store stays within its caps (5,000 console lines) and the
// process grows by at most 20 MB. Prints figures; exit 1 when a target is missed.
#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "Services/Inspection/InspectorMessageHandler.h"
#include "Services/Inspection/WebInspectorModel.h"

namespace {

long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void drain() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

}  // namespace

int main() {
    constexpr int kMessages = 1'000'000;
    constexpr int kPerTurn = 1'000;
    auto store = std::make_shared<qv::WebInspectorModel>();
    qv::InspectorMessageHandler handler(store);
    const long before = residentKiB();
    long peak = before;
    const auto start = g_get_monotonic_time();
    for (int i = 0; i < kMessages; i += kPerTurn) {
        // The page posts faster than one message per main-loop turn.
        for (int j = i; j < i + kPerTurn; ++j) {
            const std::string body =
                R"({"type":"console","level":")" + std::string(j % 7 == 0 ? "error" : "log") +
                R"(","text":"tick )" + std::to_string(j) + R"( of a page that posts in a loop"})";
            handler.didReceive(qv::InspectorMessageHandler::kName, body);
        }
        drain();
        if (i % 50'000 == 0) peak = std::max(peak, residentKiB());
    }
    drain();
    peak = std::max(peak, residentKiB());
    const double seconds = static_cast<double>(g_get_monotonic_time() - start) / 1e6;
    const double growthMB = static_cast<double>(peak - before) / 1024.0;
    const bool capsHeld = store->consoleLogs().size() == qv::WebInspectorModel::kMaxConsoleLogs;
    const bool countsAll = store->errorCount() == (kMessages + 6) / 7;
    std::printf("messages: %d in %.2f s\n", kMessages, seconds);
    std::printf("console lines kept: %zu (cap %zu)\n", store->consoleLogs().size(),
                qv::WebInspectorModel::kMaxConsoleLogs);
    std::printf("errors counted: %d\n", store->errorCount());
    std::printf("resident growth (peak): %.1f MB (target <= 20)\n", growthMB);
    return capsHeld && countsAll && growthMB <= 20.0 ? 0 : 1;
}
