#pragma once

#include <sigc++/sigc++.h>

#include <optional>
#include <string_view>
#include <vector>

#include "Models/ConsoleLog.h"
#include "Models/InspectedElement.h"
#include "Models/NetworkRequest.h"
#include "Models/PerformanceMetrics.h"
#include "Platform/Core/Json.h"

namespace qv {

// What the previewed pages reported through the inspector channel, plus the inspector's two
// switches. Main thread only. Every record is page content: a page can post forged messages.
class WebInspectorModel {
public:
    enum class ConsoleFilter { All, Logs, Warnings, Errors };
    static constexpr ConsoleFilter kAllConsoleFilters[] = {
        ConsoleFilter::All, ConsoleFilter::Logs, ConsoleFilter::Warnings, ConsoleFilter::Errors};

    const std::vector<ConsoleLog>& consoleLogs() const { return consoleLogs_; }
    const std::vector<NetworkRequest>& networkRequests() const { return networkRequests_; }
    const PerformanceMetrics& performance() const { return performance_; }
    const std::optional<InspectedElement>& inspectedElement() const { return inspectedElement_; }
    bool inspectMode() const { return inspectMode_; }
    ConsoleFilter consoleFilter() const { return consoleFilter_; }

    void setInspectMode(bool on);
    void setConsoleFilter(ConsoleFilter filter);

    // Empties the records; the two switches stay as they are.
    void reset();

    int errorCount() const;
    int warnCount() const;
    std::vector<ConsoleLog> filteredLogs() const;

    // Turns one channel message into records. Malformed messages change nothing.
    void ingest(const Json& message);

    // One signal per published property, emitted once per change.
    sigc::signal<void()>& signalConsoleLogs() { return signalConsoleLogs_; }
    sigc::signal<void()>& signalNetworkRequests() { return signalNetworkRequests_; }
    sigc::signal<void()>& signalPerformance() { return signalPerformance_; }
    sigc::signal<void()>& signalInspectedElement() { return signalInspectedElement_; }
    sigc::signal<void()>& signalInspectMode() { return signalInspectMode_; }
    sigc::signal<void()>& signalConsoleFilter() { return signalConsoleFilter_; }

private:
    std::vector<ConsoleLog> consoleLogs_;
    std::vector<NetworkRequest> networkRequests_;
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

// The raw value is also the display title ("All", "Logs", "Warnings", "Errors").
std::string_view rawValue(WebInspectorModel::ConsoleFilter filter);
std::optional<WebInspectorModel::ConsoleFilter> consoleFilterFromRaw(std::string_view raw);

}  // namespace qv
