#pragma once

#include <string>
#include <vector>

namespace qv::test {

// Collects what GLib and GTK log (warnings and criticals) while alive; everything still reaches
// the usual output. One at a time.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // "domain: message" per entry, in order.
    std::vector<std::string> messages() const;
    // Whether any message contains `part`.
    bool mentions(const std::string& part) const;
};

}  // namespace qv::test
