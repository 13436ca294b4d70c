#include "Platform/Core/Url.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(UrlTest, ReadsSchemeHostAndPort) {
    struct Case {
        const char* url;
        std::optional<UrlParts> parts;
    } cases[] = {
        {"https://Example.COM/a?b#c", UrlParts{"https", "Example.COM", -1}},
        {"HTTP://127.0.0.1:8080/", UrlParts{"http", "127.0.0.1", 8080}},
        {"http://[::1]:9/", UrlParts{"http", "::1", 9}},
        {"mailto:someone@example.com", UrlParts{"mailto", "", -1}},
        {"file:///tmp/x", UrlParts{"file", "", -1}},
        {"example.com/path", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(parseUrl(c.url), c.parts);
    }
}

}  // namespace
}  // namespace qv
