#pragma once

#include <sigc++/signal.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "Controllers/Preview/ConsoleTail.h"
#include "Models/ConsoleFilter.h"
#include "Models/ConsoleLog.h"
#include "Models/InspectedElement.h"
#include "Models/NetworkRequest.h"
#include "Models/PerformanceMetrics.h"

namespace qv {

class WebInspectorModel;

// The docked inspector's side of the previewed pages' records: what the panels list, the two
// switches they write back, and the console counts the preview's badges show. Main thread only.
class InspectorController {
public:
    using ConsoleFilter = qv::ConsoleFilter;
    static constexpr const ConsoleFilter (&kAllConsoleFilters)[4] = qv::kAllConsoleFilters;

    struct Dependencies {
        // The previewed pages' console, network, performance and element records.
        std::shared_ptr<WebInspectorModel> records;
    };

    explicit InspectorController(Dependencies dependencies);

    // Oldest first.
    const std::deque<ConsoleLog>& consoleLogs() const;
    const std::deque<NetworkRequest>& networkRequests() const;
    const PerformanceMetrics& performance() const;
    const std::optional<InspectedElement>& inspectedElement() const;
    bool inspectMode() const;
    ConsoleFilter consoleFilter() const;

    void setInspectMode(bool on);
    void setConsoleFilter(ConsoleFilter filter);
    // "Clear": the records go, the switches stay.
    void clear();

    sigc::signal<void()>& signalConsoleLogs();
    sigc::signal<void()>& signalNetworkRequests();
    sigc::signal<void()>& signalPerformance();
    sigc::signal<void()>& signalInspectedElement();
    sigc::signal<void()>& signalInspectMode();
    sigc::signal<void()>& signalConsoleFilter();

    // Counts the console lines that arrived since the last call.
    void countConsole();
    int consoleErrors() const { return tail_.errors(); }
    int consoleWarnings() const { return tail_.warnings(); }
    // Page messages dropped unread in a flood since the last clear, and how the panel says so:
    // empty when none were.
    std::size_t droppedMessages() const;
    static std::string droppedText(std::size_t dropped);

private:
    std::shared_ptr<WebInspectorModel> records_;
    ConsoleTail tail_;
};

}  // namespace qv
