/*
 * Passes the inspector panels' reads, writes and signals straight through to the shared web
 * inspector records, so panels and page reports work on one set of data. The signals handed out
 * are the records' own, so a listener hears every change to them, not just those made through this
 * class. Only the console tail is kept here: countConsole() moves it forward over the records, and
 * the error and warning counts stand still between those calls.
 */
#include "Controllers/Preview/InspectorController.h"

#include <utility>

#include "Services/Inspection/WebInspectorModel.h"

namespace qv {

// The records must not be null: the getters, setters and signal accessors dereference them without
// a check.
InspectorController::InspectorController(Dependencies dependencies)
    : records_(std::move(dependencies.records)) {}

std::size_t InspectorController::droppedMessages() const { return records_->droppedMessages(); }

std::string InspectorController::droppedText(std::size_t dropped) {
    if (dropped == 0) return {};
    if (dropped == 1) return "1 message dropped in a flood";
    return std::to_string(dropped) + " messages dropped in a flood";
}

const std::deque<ConsoleLog>& InspectorController::consoleLogs() const {
    return records_->consoleLogs();
}

const std::deque<NetworkRequest>& InspectorController::networkRequests() const {
    return records_->networkRequests();
}

const PerformanceMetrics& InspectorController::performance() const {
    return records_->performance();
}

const std::optional<InspectedElement>& InspectorController::inspectedElement() const {
    return records_->inspectedElement();
}

bool InspectorController::inspectMode() const { return records_->inspectMode(); }

ConsoleFilter InspectorController::consoleFilter() const { return records_->consoleFilter(); }

void InspectorController::setInspectMode(bool on) { records_->setInspectMode(on); }

void InspectorController::setConsoleFilter(ConsoleFilter filter) {
    records_->setConsoleFilter(filter);
}

// The tail is not touched here, so the error and warning counts keep their last figures until
// countConsole() next runs.
void InspectorController::clear() { records_->reset(); }

sigc::signal<void()>& InspectorController::signalConsoleLogs() {
    return records_->signalConsoleLogs();
}

sigc::signal<void()>& InspectorController::signalNetworkRequests() {
    return records_->signalNetworkRequests();
}

sigc::signal<void()>& InspectorController::signalPerformance() {
    return records_->signalPerformance();
}

sigc::signal<void()>& InspectorController::signalInspectedElement() {
    return records_->signalInspectedElement();
}

sigc::signal<void()>& InspectorController::signalInspectMode() {
    return records_->signalInspectMode();
}

sigc::signal<void()>& InspectorController::signalConsoleFilter() {
    return records_->signalConsoleFilter();
}

void InspectorController::countConsole() { tail_.advance(*records_); }

}  // namespace qv
