#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// An IP address of this machine's loopback interface and a TCP port: 127.x.y.z or ::1, written
// as a literal. Host names are not accepted, so the address is known before anything connects.
struct LoopbackAddress {
    std::string host;  // "127.0.0.1" or "::1", without brackets
    int port = 0;

    bool operator==(const LoopbackAddress&) const = default;

    bool isIPv6() const { return host.find(':') != std::string::npos; }
    // "127.0.0.1:11434" or "[::1]:8080".
    std::string text() const;
    // "http://" followed by text().
    std::string url() const;

    // "host:port"; nothing for a name, a wildcard, any address off the loopback interface or a
    // port outside 1..65535.
    static std::optional<LoopbackAddress> parse(std::string_view text);
    // A comma-separated list; entries that do not parse are dropped.
    static std::vector<LoopbackAddress> parseList(std::string_view text);
};

}  // namespace qv
