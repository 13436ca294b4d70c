/*
 * Pins which address texts are accepted as loopback endpoints and how they are turned back into
 * URLs. parse takes one numeric address with a port and gives nullopt for the rest; parseList
 * applies the same rule to a comma-separated list.
 */
#include "Platform/Core/LoopbackAddress.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(LoopbackAddress, OnlyLiteralLoopbackAddressesParse) {
    struct Case {
        const char* text;
        std::optional<LoopbackAddress> parsed;
    };
    const Case cases[] = {
        {"127.0.0.1:11434", LoopbackAddress{"127.0.0.1", 11434}},
        {"127.0.0.2:8080", LoopbackAddress{"127.0.0.2", 8080}},
        {"[::1]:1234", LoopbackAddress{"::1", 1234}},
        // Names, wildcards and every address off the loopback interface: never tried.
        {"localhost:11434", std::nullopt},
        {"0.0.0.0:8080", std::nullopt},
        {"[::]:8080", std::nullopt},
        {"[::ffff:127.0.0.1]:8080", std::nullopt},
        {"192.0.2.1:11434", std::nullopt},
        {"10.0.0.1:1234", std::nullopt},
        {"127.1:8080", std::nullopt},
        {"::1:8080", std::nullopt},
        // Ports outside the TCP range or not a number.
        {"127.0.0.1:0", std::nullopt},
        {"127.0.0.1:65536", std::nullopt},
        {"127.0.0.1:80x", std::nullopt},
        {"127.0.0.1:", std::nullopt},
        {"127.0.0.1", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LoopbackAddress::parse(c.text), c.parsed);
    }
    // url() puts the brackets back around an IPv6 host.
    EXPECT_EQ((LoopbackAddress{"::1", 8080}.url()), "http://[::1]:8080");
    EXPECT_EQ((LoopbackAddress{"127.0.0.1", 1234}.url()), "http://127.0.0.1:1234");
}

// Of five entries two remain: spaces around an entry are trimmed, and the outside address, the
// empty entry and the name are dropped without failing the list.
TEST(LoopbackAddress, AListKeepsItsLoopbackEntriesInOrder) {
    EXPECT_EQ(LoopbackAddress::parseList(" 127.0.0.1:9, 192.0.2.1:80,,localhost:1,[::1]:7 "),
              (std::vector<LoopbackAddress>{{"127.0.0.1", 9}, {"::1", 7}}));
    EXPECT_TRUE(LoopbackAddress::parseList("").empty());
}

}  // namespace
}  // namespace qv
