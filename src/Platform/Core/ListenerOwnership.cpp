/*
 * Decides whose process would receive a connection to a loopback address by matching that address
 * against the kernel's text tables of TCP sockets. owner() turns the address into the 32-bit words
 * the tables print, adds the wildcard forms, and passes them to scan(), which folds each matching
 * listener into one shared result. ownerNow() feeds it the live tables and the real user ID.
 * Nothing is cached, so an answer describes only the moment the tables were read.
 */
#include "Platform/Core/ListenerOwnership.h"

#include <arpa/inet.h>
#include <glib.h>
#include <netinet/in.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace qv::listener_ownership {

namespace {

constexpr std::string_view kListen = "0A";

// An address as the tables print it: each 32-bit word of the address in memory, in hexadecimal.
using Words = std::vector<uint32_t>;

std::optional<uint32_t> hexWord(std::string_view text) {
    uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // from_chars stops at the first character that is not a hex digit, so the end is compared too:
    // "7Fx" is refused, as are an empty field and a value over 32 bits.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

Words wordsOf(const void* bytes, size_t size) {
    Words words(size / 4);
    std::memcpy(words.data(), bytes, size);
    return words;
}

std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        // The pieces are views into the table's text and must not outlive it.
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// Folds the table's listeners on `port` whose local address is one of `accepted` into `owner`.
void scan(std::string_view table, int port, const std::vector<Words>& accepted, unsigned uid,
          ListenerOwner& owner) {
    size_t start = 0;
    bool header = true;
    while (start < table.size()) {
        size_t end = table.find('\n', start);
        if (end == std::string_view::npos) end = table.size();
        const std::string_view line = table.substr(start, end - start);
        start = end + 1;
        if (header) {
            header = false;
            continue;
        }
        const std::vector<std::string_view> f = fields(line);
        if (f.size() < 8 || f[3] != kListen) continue;
        const std::string_view local = f[1];
        const size_t colon = local.find(':');
        // Eight digits stand before the colon for IPv4 and 32 for IPv6, giving one word or four.
        if (colon == std::string_view::npos || colon % 8 != 0) continue;
        const std::optional<uint32_t> localPort = hexWord(local.substr(colon + 1));
        if (!localPort || static_cast<int>(*localPort) != port) continue;
        Words words;
        bool readable = true;
        for (size_t i = 0; i < colon && readable; i += 8) {
            std::optional<uint32_t> word = hexWord(local.substr(i, 8));
            readable = word.has_value();
            if (word) words.push_back(*word);
        }
        if (!readable) continue;
        bool matches = false;
        // Vectors of different length are never equal, so an IPv4 word cannot match part of an
        // IPv6 address.
        for (const Words& candidate : accepted) matches = matches || candidate == words;
        if (!matches) continue;
        unsigned owningUid = 0;
        auto [uidEnd, error] = std::from_chars(f[7].data(), f[7].data() + f[7].size(), owningUid);
        // An owner that cannot be read is not known to be this user.
        if (error != std::errc() || uidEnd != f[7].data() + f[7].size() || owningUid != uid) {
            // AnotherUser is final, while ThisUser only replaces NoListener, so the order of lines
            // does not matter: listeners of users 1000 and 1001 on one port give AnotherUser
            // either way.
            owner = ListenerOwner::AnotherUser;
        } else if (owner == ListenerOwner::NoListener) {
            owner = ListenerOwner::ThisUser;
        }
    }
}

std::string readTable(const char* path) {
    gchar* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path, &contents, &length, nullptr)) return {};
    std::string text(contents, length);
    g_free(contents);
    return text;
}

}  // namespace

ListenerOwner owner(std::string_view tcpTable, std::string_view tcp6Table,
                    const LoopbackAddress& address, unsigned uid) {
    const std::array<uint8_t, 16> anyBytes{};
    const Words any6 = wordsOf(anyBytes.data(), anyBytes.size());
    std::vector<Words> accepted4;
    std::vector<Words> accepted6{any6};
    if (address.isIPv6()) {
        in6_addr ip6{};
        if (inet_pton(AF_INET6, address.host.c_str(), &ip6) != 1) return ListenerOwner::NoListener;
        accepted6.push_back(wordsOf(&ip6, sizeof ip6));
    } else {
        in_addr ip{};
        in6_addr mapped{};
        if (inet_pton(AF_INET, address.host.c_str(), &ip) != 1 ||
            inet_pton(AF_INET6, ("::ffff:" + address.host).c_str(), &mapped) != 1)
            return ListenerOwner::NoListener;
        const uint32_t anyIPv4 = 0;
        accepted4 = {wordsOf(&ip, sizeof ip), wordsOf(&anyIPv4, sizeof anyIPv4)};
        // An IPv6 socket bound to the IPv4-mapped form also takes IPv4 connections, and is listed
        // only in the tcp6 table.
        accepted6.push_back(wordsOf(&mapped, sizeof mapped));
    }
    ListenerOwner result = ListenerOwner::NoListener;
    // Both scans share `result`, so another user's listener found in the first table survives the
    // second.
    if (!address.isIPv6()) scan(tcpTable, address.port, accepted4, uid, result);
    scan(tcp6Table, address.port, accepted6, uid, result);
    return result;
}

ListenerOwner ownerNow(const LoopbackAddress& address) {
    // The temporary strings live until owner() returns, which keeps its views valid.
    return owner(readTable("/proc/net/tcp"), readTable("/proc/net/tcp6"), address,
                 static_cast<unsigned>(::getuid()));
}

}  // namespace qv::listener_ownership
