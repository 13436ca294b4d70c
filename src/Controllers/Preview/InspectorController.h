#pragma once

#include <sigc++/signal.h>

#include <deque>
#include <memory>
#include <optional>

#include "Controllers/Preview/ConsoleTail.h"
#include "Models/ConsoleLog.h"
#include "Models/InspectedElement.h"
#include "Models/NetworkRequest.h"
#include "Models/PerformanceMetrics.h"
#include "Services/Inspection/WebInspectorModel.h"

namespace qv {

// The docked inspector's side of the previewed pages' records: what the panels list, the two
// switches they write back, and the console counts the preview's badges show. Main thread only.
class InspectorController {
public:
    using ConsoleFilter = WebInspectorModel::ConsoleFilter;
    static constexpr const ConsoleFilter (&kAllConsoleFilters)[4] =
        WebInspectorModel::kAllConsoleFilters;

    explicit InspectorController(std::shared_ptr<WebInspectorModel> records);

    // Oldest first.
    const std::deque<ConsoleLog>& consoleLogs() const { return records_->consoleLogs(); }
    const std::deque<NetworkRequest>& networkRequests() const {
        return records_->networkRequests();
    }
    const PerformanceMetrics& performance() const { return records_->performance(); }
    const std::optional<InspectedElement>& inspectedElement() const {
        return records_->inspectedElement();
    }
    bool inspectMode() const { return records_->inspectMode(); }
    ConsoleFilter consoleFilter() const { return records_->consoleFilter(); }

    void setInspectMode(bool on) { records_->setInspectMode(on); }
    void setConsoleFilter(ConsoleFilter filter) { records_->setConsoleFilter(filter); }
    // "Clear": the records go, the switches stay.
    void clear() { records_->reset(); }

    sigc::signal<void()>& signalConsoleLogs() { return records_->signalConsoleLogs(); }
    sigc::signal<void()>& signalNetworkRequests() { return records_->signalNetworkRequests(); }
    sigc::signal<void()>& signalPerformance() { return records_->signalPerformance(); }
    sigc::signal<void()>& signalInspectedElement() { return records_->signalInspectedElement(); }
    sigc::signal<void()>& signalInspectMode() { return records_->signalInspectMode(); }
    sigc::signal<void()>& signalConsoleFilter() { return records_->signalConsoleFilter(); }

    // Counts the console lines that arrived since the last call.
    void countConsole() { tail_.advance(*records_); }
    int consoleErrors() const { return tail_.errors(); }
    int consoleWarnings() const { return tail_.warnings(); }

private:
    std::shared_ptr<WebInspectorModel> records_;
    ConsoleTail tail_;
};

}  // namespace qv
