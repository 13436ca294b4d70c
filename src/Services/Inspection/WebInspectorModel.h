#pragma once

#include <sigc++/sigc++.h>

#include <cstddef>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "Models/ConsoleFilter.h"
#include "Models/ConsoleLog.h"
#include "Models/InspectedElement.h"
#include "Models/NetworkRequest.h"
#include "Models/PerformanceMetrics.h"
#include "Platform/Core/Json.h"

namespace qv {

// What the previewed pages reported through the inspector channel, plus the inspector's two
// switches. Main thread only. Every record is page content: a page can post forged messages, in
// a loop, so the lists keep only the newest records and every text a record holds is cut to a
// bound (at a character boundary).
class WebInspectorModel {
public:
    static constexpr std::size_t kMaxConsoleLogs = 5'000;
    static constexpr std::size_t kMaxNetworkRequests = 2'000;
    static constexpr std::size_t kMaxConsoleLineBytes = 64 * 1024;
    // All kept console text together: 5,000 lines at the line's bound would hold 312 MiB, which a
    // page's flood of long lines would leave behind for as long as the preview shows it.
    static constexpr std::size_t kMaxConsoleBytes = 16 * 1024 * 1024;
    // A request's address and method. Full lists of requests with addresses at the console
    // line's bound would hold 125 MiB, so an address keeps 8 KiB, more than servers accept in a
    // request line; a method is a short word.
    static constexpr std::size_t kMaxNetworkURLBytes = 8 * 1024;
    static constexpr std::size_t kMaxNetworkMethodBytes = 32;

    using ConsoleFilter = qv::ConsoleFilter;
    static constexpr const ConsoleFilter (&kAllConsoleFilters)[4] = qv::kAllConsoleFilters;

    // Oldest first.
    const std::deque<ConsoleLog>& consoleLogs() const { return consoleLogs_; }
    const std::deque<NetworkRequest>& networkRequests() const { return networkRequests_; }
    const PerformanceMetrics& performance() const { return performance_; }
    const std::optional<InspectedElement>& inspectedElement() const { return inspectedElement_; }
    bool inspectMode() const { return inspectMode_; }
    ConsoleFilter consoleFilter() const { return consoleFilter_; }

    void setInspectMode(bool on);
    void setConsoleFilter(ConsoleFilter filter);

    // Empties the records; the two switches stay as they are.
    void reset();

    // Every error and warning line since the last reset, also those no longer kept.
    int errorCount() const { return errorCount_; }
    int warnCount() const { return warnCount_; }
    std::vector<ConsoleLog> filteredLogs() const;

    // A page's batch brings at most this many records; more are not read.
    static constexpr std::size_t kMaxBatchRecords = 64;

    // Turns one channel message into records. Malformed messages change nothing. A batch
    // ("records", and the counts of what the page itself let go before it could be sent) is
    // taken in record by record; a batch inside a batch is not read.
    void ingest(const Json& message);
    // Counts `n` console lines of `level` that were dropped before they were taken in, as a line
    // pushed out of the list still counts. Emits nothing: the lines that pushed them out do.
    void countUnkept(ConsoleLog::Level level, std::size_t n = 1);
    // Page messages dropped unread since the last reset, because newer ones came faster than
    // they could be taken in. Counted by countDropped, which emits nothing either.
    std::size_t droppedMessages() const { return droppedMessages_; }
    void countDropped(std::size_t n = 1);

    // One signal per published property, emitted once per change.
    sigc::signal<void()>& signalConsoleLogs() { return signalConsoleLogs_; }
    sigc::signal<void()>& signalNetworkRequests() { return signalNetworkRequests_; }
    sigc::signal<void()>& signalPerformance() { return signalPerformance_; }
    sigc::signal<void()>& signalInspectedElement() { return signalInspectedElement_; }
    sigc::signal<void()>& signalInspectMode() { return signalInspectMode_; }
    sigc::signal<void()>& signalConsoleFilter() { return signalConsoleFilter_; }

    // Counts stop here: a page stating a count of its own cannot make one wrap round.
    static constexpr std::size_t kMaxCount = 1'000'000'000'000;

private:
    void ingest(const Json& message, bool batchAllowed);
    void countLevel(ConsoleLog::Level level, std::size_t n);

    std::deque<ConsoleLog> consoleLogs_;
    std::deque<NetworkRequest> networkRequests_;
    int errorCount_ = 0;
    int warnCount_ = 0;
    std::size_t droppedMessages_ = 0;
    std::size_t consoleBytes_ = 0;
    PerformanceMetrics performance_;
    std::optional<InspectedElement> inspectedElement_;
    bool inspectMode_ = false;
    ConsoleFilter consoleFilter_ = ConsoleFilter::All;

    sigc::signal<void()> signalConsoleLogs_;
    sigc::signal<void()> signalNetworkRequests_;
    sigc::signal<void()> signalPerformance_;
    sigc::signal<void()> signalInspectedElement_;
    sigc::signal<void()> signalInspectMode_;
    sigc::signal<void()> signalConsoleFilter_;
};

}  // namespace qv
