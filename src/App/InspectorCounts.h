#pragma once

namespace qv {
class WebInspectorModel;
}

namespace qv::inspector_counts {

// Only for the page flood benchmark, and only when QV_BENCH_INSPECTOR_COUNTS names a file:
// writes what the inspector dropped unread and the records it keeps, one "name value" line
// each. Does nothing otherwise.
void writeReport(const WebInspectorModel& records);

}  // namespace qv::inspector_counts
