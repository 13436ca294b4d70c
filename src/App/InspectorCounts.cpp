/*
 * Writes three of the inspector model's counts as text to the file an environment variable names,
 * replacing what the file held.
 */
#include "App/InspectorCounts.h"

#include <glib.h>

#include <string>

#include "Services/Inspection/WebInspectorModel.h"

namespace qv::inspector_counts {

void writeReport(const WebInspectorModel& records) {
    const char* path = g_getenv("QV_BENCH_INSPECTOR_COUNTS");
    // An empty value counts as unset, so no report is built.
    if (path == nullptr || *path == '\0') return;
    const std::string text = "dropped " + std::to_string(records.droppedMessages()) + "\nconsole " +
                             std::to_string(records.consoleLogs().size()) + "\nnetwork " +
                             std::to_string(records.networkRequests().size()) + "\n";
    g_file_set_contents(path, text.data(), static_cast<gssize>(text.size()), nullptr);
}

}  // namespace qv::inspector_counts
