/*
 * Turns raw figures and texts reported by a page into what an inspector row displays: sizes,
 * numbers, statuses, split addresses, shortened console lines, symbols and colours. Whole numbers
 * start as locale-free text from digits(); groupedInteger() then adds the user's separators, and
 * durationText() and metricText() build on it. The one thing shared between calls is the user's
 * locale, read at first use and kept for the rest of the run.
 */
#include "Controllers/Preview/InspectorFormat.h"

#include "Platform/Core/GObjectPtr.h"

#include <glib.h>

#include <charconv>
#include <cmath>
#include <locale>

namespace qv::inspector_format {
namespace {

std::string digits(std::int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room and its error code needs no check. to_chars writes no terminator; the end comes
    // from result.ptr.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

const std::locale& userLocale() {
    // Read from the environment once; a locale the system lacks falls back to plain digits.
    static const std::locale locale = [] {
        try {
            return std::locale("");
        } catch (const std::exception&) {
            return std::locale::classic();
        }
    }();
    return locale;
}

}  // namespace

std::string byteString(std::int64_t bytes) {
    // The limit itself still counts as bytes: 1024 gives "1024 B", 1025 gives "1.0 KB" and 1536
    // gives "1.5 KB". Negative values also end here.
    if (bytes <= 1024) return digits(bytes) + " B";
    const double kib = static_cast<double>(bytes) / 1024.0;
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, kib, std::chars_format::fixed, 1);
    return std::string(buffer, result.ptr) + " KB";
}

ThemeToken statusTint(std::optional<std::int64_t> status) {
    if (!status) return Theme::secondaryText;
    if (*status >= 200 && *status <= 299) return Theme::success;
    if (*status >= 300 && *status <= 399) return Theme::info;
    if (*status >= 400 && *status <= 499) return Theme::warning;
    // Takes everything outside 200 to 499: the 5xx codes, but also 1xx, 0 and anything from 600
    // up.
    return Theme::danger;
}

std::string statusText(std::optional<std::int64_t> status) {
    return status ? digits(*status) : std::string("\u2026");
}

std::string groupedInteger(std::int64_t value) {
    const std::string plain = digits(value);
    const auto& punct = std::use_facet<std::numpunct<char>>(userLocale());
    const std::string grouping = punct.grouping();
    // grouping() holds group sizes as char values, not as digit characters. An empty string or a
    // first size of zero or less means no grouping.
    if (grouping.empty() || grouping[0] <= 0) return plain;
    const bool negative = value < 0;
    // The sign is set aside so that it is not counted as a digit; otherwise -123456 would become
    // "-,123,456". Cutting the text also avoids negating the smallest value, which would overflow.
    const std::string number = negative ? plain.substr(1) : plain;
    // Groups from the right; the last size given repeats.
    std::string out;
    std::size_t group = 0;
    int size = grouping[0];
    int inGroup = 0;
    for (std::size_t i = number.size(); i > 0; --i) {
        // A separator goes in only when another digit follows, so none ever leads the number. With
        // sizes 3 then 2, 1234567 takes 567, moves on to size 2 and keeps it, giving "12,34,567".
        if (inGroup == size) {
            out.insert(out.begin(), punct.thousands_sep());
            inGroup = 0;
            if (group + 1 < grouping.size() && grouping[group + 1] > 0) size = grouping[++group];
        }
        out.insert(out.begin(), number[i - 1]);
        ++inGroup;
    }
    return negative ? "-" + out : out;
}

std::string durationText(std::int64_t milliseconds) { return groupedInteger(milliseconds) + "ms"; }

std::string metricText(std::optional<std::int64_t> value, std::string_view unit) {
    if (!value) return "\u2014";
    return groupedInteger(*value) + " " + std::string(unit);
}

PathAndHost pathAndHost(std::string_view url) {
    const std::string whole(url);
    gchar* rawHost = nullptr;
    gchar* rawPath = nullptr;
    // A relative reference ("/api/cart", as pages often pass to fetch) parses too, without a host.
    // Escapes in the path are decoded, as a platform URL's path reads.
    if (!g_uri_split(whole.c_str(), G_URI_FLAGS_NONE, nullptr, nullptr, &rawHost, nullptr, &rawPath,
                     nullptr, nullptr, nullptr)) {
        return {whole, whole};
    }
    std::string host = gobj::takeString(rawHost);
    PathAndHost out;
    out.path = gobj::takeString(rawPath);
    // The query and fragment are not asked for above, so they show only where the whole text does:
    // "/api/cart?id=7" has "/api/cart" on the upper line and the full text on the lower.
    out.host = host.empty() ? whole : std::move(host);
    return out;
}

std::string consoleRowText(std::string_view text) {
    // Size is in bytes, and a character takes at least one, so a text this short cannot exceed the
    // cap and needs no walk.
    if (text.size() <= kConsoleRowCharacters) return std::string(text);
    // Walk whole characters; invalid bytes count as one character each.
    std::size_t offset = 0;
    std::size_t characters = 0;
    while (offset < text.size() && characters < kConsoleRowCharacters) {
        const auto lead = static_cast<unsigned char>(text[offset]);
        std::size_t length = 1;
        // The lead byte tells the length of a UTF-8 sequence. Bytes below 0xC0 keep length 1:
        // ASCII, and stray continuation bytes.
        if (lead >= 0xF0) {
            length = 4;
        } else if (lead >= 0xE0) {
            length = 3;
        } else if (lead >= 0xC0) {
            length = 2;
        }
        // A sequence cut off by the end of the text counts as a single byte; without this the
        // check below would read past the end.
        if (offset + length > text.size()) length = 1;
        for (std::size_t i = 1; i < length; ++i) {
            // Continuation bytes have 10 as their top bits. In 0xC3 0x41 the second byte masks to
            // 0x40, so 0xC3 counts alone and 0x41 is taken as the next character.
            if ((static_cast<unsigned char>(text[offset + i]) & 0xC0) != 0x80) {
                length = 1;
                break;
            }
        }
        offset += length;
        ++characters;
    }
    // Many bytes need not mean many characters: 1500 two-byte characters are 3000 bytes, yet the
    // walk reaches the end and nothing is cut.
    if (offset >= text.size()) return std::string(text);
    return std::string(text.substr(0, offset)) + "\u2026";
}

std::string_view consoleSymbol(ConsoleLog::Level level) {
    switch (level) {
        case ConsoleLog::Level::Log:
            return "chevron.right";
        case ConsoleLog::Level::Info:
            return "info.circle";
        case ConsoleLog::Level::Warn:
            return "exclamationmark.triangle";
        case ConsoleLog::Level::Error:
            return "xmark.octagon";
    }
    // Only a value outside the enumerators gets here; it is shown like Log, as in consoleTint().
    return "chevron.right";
}

ThemeToken consoleTint(ConsoleLog::Level level) {
    switch (level) {
        case ConsoleLog::Level::Log:
            return Theme::secondaryText;
        case ConsoleLog::Level::Info:
            return Theme::info;
        case ConsoleLog::Level::Warn:
            return Theme::warning;
        case ConsoleLog::Level::Error:
            return Theme::danger;
    }
    return Theme::secondaryText;
}

}  // namespace qv::inspector_format
