#pragma once

#include "Controllers/Preview/RecordTail.h"
#include "Models/ConsoleLog.h"

namespace qv {

class WebInspectorModel;

// The console list's tail together with the store's error and warning counts, kept up by
// counting only the lines each step brings.
class ConsoleTail {
public:
    using Step = RecordTail<ConsoleLog>::Step;

    // Reads the store's list; after a reset, also its own counts.
    Step advance(const WebInspectorModel& store);

    int errors() const { return errors_; }
    int warnings() const { return warnings_; }
    std::size_t mirrored() const { return tail_.mirrored(); }

private:
    RecordTail<ConsoleLog> tail_;
    int errors_ = 0;
    int warnings_ = 0;
};

}  // namespace qv
