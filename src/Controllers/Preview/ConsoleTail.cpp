#include "Controllers/Preview/ConsoleTail.h"

#include "Services/Inspection/WebInspectorModel.h"

namespace qv {

ConsoleTail::Step ConsoleTail::advance(const WebInspectorModel& store) {
    const auto& logs = store.consoleLogs();
    const Step step = tail_.advance(logs);
    if (step.appendFrom == 0) {
        // The store's own counts also cover lines it dropped before this step saw them.
        errors_ = store.errorCount();
        warnings_ = store.warnCount();
        return step;
    }
    for (std::size_t i = step.appendFrom; i < logs.size(); ++i) {
        errors_ += logs[i].level == ConsoleLog::Level::Error;
        warnings_ += logs[i].level == ConsoleLog::Level::Warn;
    }
    return step;
}

}  // namespace qv
