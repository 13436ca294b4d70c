/*
 * Decides who listens on a loopback port from text laid out like /proc/net/tcp and /proc/net/tcp6,
 * so no real socket or second user is needed. The row helpers fill in the local address, state and
 * user ID; each test joins rows to a header and passes both tables to listener_ownership::owner.
 * Another user's listener that could take the connection outweighs one of our own.
 */
#include "Platform/Core/ListenerOwnership.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

// Tables as the kernel prints them, for port 8080 (1F90); user 1000 asks.
constexpr const char* kTcpHeader =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
    "inode\n";
constexpr const char* kTcp6Header =
    "  sl  local_address                         remote_address                        st "
    "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";

// `local` is the address and port in hex, as in the kernel's table. The other columns are fixed
// filler that keeps the user ID in its place.
std::string tcpRow(const char* local, const char* state, int uid) {
    return std::string("   0: ") + local + " 00000000:0000 " + state +
           " 00000000:00000000 00:00000000 00000000  " + std::to_string(uid) +
           "        0 4242 1 0000000000000000 100 0 0 10 0\n";
}

// Differs from tcpRow in the remote address, which takes 32 hex digits here instead of 8.
std::string tcp6Row(const char* local, const char* state, int uid) {
    return std::string("   0: ") + local + " 00000000000000000000000000000000:0000 " + state +
           " 00000000:00000000 00:00000000 00000000  " + std::to_string(uid) +
           "        0 4343 1 0000000000000000 100 0 0 10 0\n";
}

constexpr unsigned kMe = 1000;
constexpr int kOther = 1001;
const LoopbackAddress kRuntime{"127.0.0.1", 8080};

TEST(ListenerOwnership, OnlyListenersOfThisUserOnThePortAreTrusted) {
    struct Case {
        const char* label;
        std::string tcp;
        std::string tcp6;
        ListenerOwner owner;
    };
    const Case cases[] = {
        {"mine on 127.0.0.1", tcpRow("0100007F:1F90", "0A", kMe), "", ListenerOwner::ThisUser},
        {"another user's on 127.0.0.1", tcpRow("0100007F:1F90", "0A", kOther), "",
         ListenerOwner::AnotherUser},
        {"another user's on every IPv4 address", tcpRow("00000000:1F90", "0A", kOther), "",
         ListenerOwner::AnotherUser},
        {"another user's on every IPv6 address", "",
         tcp6Row("00000000000000000000000000000000:1F90", "0A", kOther),
         ListenerOwner::AnotherUser},
        {"another user's on the mapped address", "",
         tcp6Row("0000000000000000FFFF00000100007F:1F90", "0A", kOther),
         ListenerOwner::AnotherUser},
        {"shared port: mine and another user's", tcpRow("0100007F:1F90", "0A", kMe),
         tcp6Row("00000000000000000000000000000000:1F90", "0A", kOther),
         ListenerOwner::AnotherUser},
        {"another user's connection is not a listener",
         tcpRow("0100007F:1F90", "01", kOther) + tcpRow("0100007F:1F90", "0A", kMe), "",
         ListenerOwner::ThisUser},
        {"another user's on another port", tcpRow("0100007F:1F91", "0A", kOther), "",
         ListenerOwner::NoListener},
        {"another user's on another loopback address", tcpRow("0200007F:1F90", "0A", kOther), "",
         ListenerOwner::NoListener},
        {"another user's on ::1 does not take IPv4", "",
         tcp6Row("00000000000000000000000001000000:1F90", "0A", kOther), ListenerOwner::NoListener},
        {"nothing listens", "", "", ListenerOwner::NoListener},
        {"an unreadable row", "   0: garbage\n" + tcpRow("0100007F:1F90", "0A", kMe), "",
         ListenerOwner::ThisUser},
    };
    // The headers are added here, so an empty string in a case stands for a table without rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(
            listener_ownership::owner(kTcpHeader + c.tcp, kTcp6Header + c.tcp6, kRuntime, kMe),
            c.owner);
    }
}

// The runtime's address family picks the rows that count: an IPv4 wildcard listener is passed
// over, while an IPv6 one on :: also covers ::1.
TEST(ListenerOwnership, AnIPv6RuntimeIsJudgedByTheIPv6Table) {
    const LoopbackAddress runtime{"::1", 8080};
    // IPv4 listeners never take a connection to ::1.
    EXPECT_EQ(listener_ownership::owner(kTcpHeader + tcpRow("00000000:1F90", "0A", kOther),
                                        kTcp6Header, runtime, kMe),
              ListenerOwner::NoListener);
    EXPECT_EQ(
        listener_ownership::owner(
            kTcpHeader, kTcp6Header + tcp6Row("00000000000000000000000001000000:1F90", "0A", kMe),
            runtime, kMe),
        ListenerOwner::ThisUser);
    // Our listener on ::1 comes first and matches more exactly, yet the other user's on :: still
    // decides the answer.
    EXPECT_EQ(listener_ownership::owner(
                  kTcpHeader,
                  kTcp6Header + tcp6Row("00000000000000000000000001000000:1F90", "0A", kMe) +
                      tcp6Row("00000000000000000000000000000000:1F90", "0A", kOther),
                  runtime, kMe),
              ListenerOwner::AnotherUser);
}

}  // namespace
}  // namespace qv
