/*
 * Parses and prints loopback endpoints. parse() splits off the port, then accepts the host only as
 * an IP literal inside the loopback range; parseList() applies it to each entry, and text() writes
 * a form that parse() reads back.
 */
#include "Platform/Core/LoopbackAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <charconv>

#include "Platform/Core/Text.h"

namespace qv {

std::string LoopbackAddress::text() const {
    return (isIPv6() ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::string LoopbackAddress::url() const { return "http://" + text(); }

std::optional<LoopbackAddress> LoopbackAddress::parse(std::string_view text) {
    // The last colon is the separator, since an IPv6 host has its own: "[::1]:8080" splits into
    // "[::1]" and "8080". Without brackets, "::1:8080" falls through to the IPv4 branch and is
    // refused.
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view host = text.substr(0, colon);
    const std::string_view portText = text.substr(colon + 1);
    int port = 0;
    auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (error != std::errc() || end != portText.data() + portText.size() || portText.empty() ||
        port < 1 || port > 65535)
        return std::nullopt;

    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        const std::string literal(host.substr(1, host.size() - 2));
        in6_addr address{};
        // Only ::1 itself: a v4-mapped or wildcard address is not this machine's loopback.
        if (inet_pton(AF_INET6, literal.c_str(), &address) != 1 || !IN6_IS_ADDR_LOOPBACK(&address))
            return std::nullopt;
        // Longer spellings such as "0:0:0:0:0:0:0:1" are stored as "::1", so equal addresses
        // compare equal.
        return LoopbackAddress{"::1", port};
    }
    const std::string literal(host);
    in_addr address{};
    // inet_pton takes only the dotted quad, so "127.1" or a name never passes for an address.
    if (inet_pton(AF_INET, literal.c_str(), &address) != 1) return std::nullopt;
    if ((ntohl(address.s_addr) >> 24) != 127) return std::nullopt;
    return LoopbackAddress{literal, port};
}

std::vector<LoopbackAddress> LoopbackAddress::parseList(std::string_view text) {
    std::vector<LoopbackAddress> addresses;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) comma = text.size();
        const std::string entry = text::trim(std::string(text.substr(start, comma - start)));
        if (auto address = parse(entry)) addresses.push_back(*address);
        start = comma + 1;
    }
    return addresses;
}

}  // namespace qv
