/*
 * Checks the functions that turn byte counts, statuses, addresses, metrics and console lines into
 * inspector text and tints. Several tests walk a table of inputs that sit on both sides of a
 * range's edge, and a failure there names its input. The tests share nothing but the process-wide
 * numeric locale, which one of them changes and puts back.
 */
#include "Controllers/Preview/InspectorFormat.h"

#include <gtest/gtest.h>

#include <clocale>

namespace qv {
namespace {

using namespace inspector_format;

TEST(InspectorFormat, ByteString) {
    // 1024 itself still reads as bytes; KB starts one above, where 1025 / 1024 rounds to 1.0.
    // Large sizes stay in KB: 5242880 / 1024 = 5120.0. A negative count is printed as plain bytes.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0 B"},       {1, "1 B"},         {1024, "1024 B"},       {1025, "1.0 KB"},
        {1536, "1.5 KB"}, {10240, "10.0 KB"}, {5242880, "5120.0 KB"}, {-3, "-3 B"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(byteString(bytes), text) << bytes;
}

TEST(InspectorFormat, ByteStringKeepsThePointUnderACommaLocale) {
    // GTK puts the user's locale in force; the size form must not follow it.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // A null result means the locale was not changed, so the skip has nothing to restore.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "no German locale installed";
    }
    EXPECT_EQ(byteString(1536), "1.5 KB");
    // The checks above use EXPECT, so a mismatch still reaches this line and later tests get their
    // locale back.
    std::setlocale(LC_NUMERIC, previous.c_str());
}

TEST(InspectorFormat, StatusTintAndText) {
    struct Case {
        std::optional<std::int64_t> status;
        ThemeToken tint;
        const char* text;
    };
    // A missing status differs from 0: the first is neutral and shows an ellipsis, the second is
    // danger. Values below 200 or from 500 up are danger too, even ones that are no real status.
    const Case cases[] = {
        {std::nullopt, Theme::secondaryText, "\u2026"},
        {0, Theme::danger, "0"},
        {199, Theme::danger, "199"},
        {200, Theme::success, "200"},
        {299, Theme::success, "299"},
        {300, Theme::info, "300"},
        {399, Theme::info, "399"},
        {404, Theme::warning, "404"},
        {499, Theme::warning, "499"},
        {500, Theme::danger, "500"},
        {-1, Theme::danger, "-1"},
        {12000, Theme::danger, "12000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(statusTint(c.status), c.tint);
        EXPECT_EQ(statusText(c.status), c.text);
    }
}

TEST(InspectorFormat, PathAndHost) {
    struct Case {
        const char* url;
        PathAndHost expected;
    };
    // The path loses query and fragment and is percent-decoded; the host loses its port. Without a
    // host the whole address stands in for it, and an address that cannot be parsed fills both
    // fields.
    const Case cases[] = {
        {"https://acme.example/api/cart?x=1#top", {"/api/cart", "acme.example"}},
        {"https://acme.example", {"", "acme.example"}},
        {"https://acme.example/", {"/", "acme.example"}},
        {"http://127.0.0.1:8080/a%20b", {"/a b", "127.0.0.1"}},
        // Relative addresses, as pages pass them to fetch, have no host.
        {"/data.json?page=2", {"/data.json", "/data.json?page=2"}},
        {"", {"", ""}},
        {"http://[bad", {"http://[bad", "http://[bad"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(pathAndHost(c.url), c.expected);
    }
}

TEST(InspectorFormat, MetricsAndDurations) {
    // A missing metric shows a dash without its unit, while zero is a real value and keeps it.
    EXPECT_EQ(metricText(std::nullopt, "ms"), "\u2014");
    EXPECT_EQ(metricText(0, "KB"), "0 KB");
    EXPECT_EQ(metricText(312, "ms"), "312 ms");
    EXPECT_EQ(durationText(87), "87ms");
    // Grouping follows the user's locale; the digits are always all there.
    const std::string grouped = groupedInteger(1234567);
    std::string digitsOnly;
    for (char c : grouped) {
        if (c >= '0' && c <= '9') digitsOnly += c;
    }
    EXPECT_EQ(digitsOnly, "1234567");
}

TEST(InspectorFormat, ConsoleRowsAreCutAtTwoThousandCharacters) {
    const std::string exact(kConsoleRowCharacters, 'a');
    EXPECT_EQ(consoleRowText(exact), exact);
    EXPECT_EQ(consoleRowText(exact + "b"), exact + "\u2026");
    // The size is in bytes, and the ellipsis takes three in UTF-8: 2,000 + 3.
    EXPECT_EQ(consoleRowText(std::string(1'000'000, 'x')).size(), kConsoleRowCharacters + 3);

    // Characters, not bytes: 2,000 three-byte characters fit whole, one more is cut whole.
    std::string wide;
    for (std::size_t i = 0; i < kConsoleRowCharacters; ++i) wide += "\u20ac";
    EXPECT_EQ(consoleRowText(wide), wide);
    EXPECT_EQ(consoleRowText(wide + "\u20ac"), wide + "\u2026");
    // Invalid bytes count one each and never make the cut run past the text.
    const std::string broken = std::string(kConsoleRowCharacters - 1, 'a') + "\xE2\x82";
    // 1,999 letters and two stray bytes make 2,001 characters, so the first stray byte fills the
    // last place and the second gives way to the ellipsis.
    EXPECT_EQ(consoleRowText(broken), std::string(kConsoleRowCharacters - 1, 'a') + "\xE2\u2026");
}

}  // namespace
}  // namespace qv
