#include "Models/FastJsonParser.h"

#include <glib.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace qv {

namespace {

constexpr int kMaxDepth = 512;

class Parser {
public:
    explicit Parser(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    std::optional<Json> document() {
        Json value;
        skipStart();
        if (!parseValue(value, 0) || !atEnd()) {
            return std::nullopt;
        }
        return value;
    }

    bool arrayElements(const std::function<bool(Json&&)>& take) {
        skipStart();
        if (p_ == end_ || *p_ != '[') {
            return false;
        }
        ++p_;
        skipSpace();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            return atEnd();
        }
        for (;;) {
            skipSpace();
            Json value;
            if (!parseValue(value, 1) || !take(std::move(value))) {
                return false;
            }
            skipSpace();
            if (p_ == end_) {
                return false;
            }
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ == ']') {
                ++p_;
                return atEnd();
            }
            return false;
        }
    }

private:
    // A leading byte order mark is accepted, as parseJson() does.
    void skipStart() {
        if (end_ - p_ >= 3 && std::string_view(p_, 3) == "\xEF\xBB\xBF") {
            p_ += 3;
        }
        skipSpace();
    }

    // parseJson() takes a NUL byte for the end of the input.
    bool atEnd() {
        skipSpace();
        return p_ == end_ || *p_ == '\0';
    }

    void skipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) {
            ++p_;
        }
    }

    bool literal(std::string_view word) {
        if (static_cast<size_t>(end_ - p_) < word.size() ||
            std::string_view(p_, word.size()) != word) {
            return false;
        }
        p_ += word.size();
        return true;
    }

    bool parseValue(Json& out, int depth) {
        if (p_ == end_) {
            return false;
        }
        switch (*p_) {
            case '{':
                return parseObject(out, depth + 1);
            case '[':
                return parseArray(out, depth + 1);
            case '"': {
                std::string text;
                if (!parseString(text)) {
                    return false;
                }
                out = std::move(text);
                return true;
            }
            case 't':
                out = true;
                return literal("true");
            case 'f':
                out = false;
                return literal("false");
            case 'n':
                out = nullptr;
                return literal("null");
            default:
                return parseNumber(out);
        }
    }

    bool parseObject(Json& out, int depth) {
        if (depth > kMaxDepth) {
            return false;
        }
        ++p_;
        out = Json::object();
        skipSpace();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        for (;;) {
            skipSpace();
            if (p_ == end_ || *p_ != '"') {
                return false;
            }
            std::string key;
            if (!parseString(key)) {
                return false;
            }
            skipSpace();
            if (p_ == end_ || *p_ != ':') {
                return false;
            }
            ++p_;
            skipSpace();
            Json value;
            if (!parseValue(value, depth)) {
                return false;
            }
            // A repeated key keeps its first position and takes the last value, as parseJson().
            out[std::move(key)] = std::move(value);
            skipSpace();
            if (p_ == end_) {
                return false;
            }
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ == '}') {
                ++p_;
                return true;
            }
            return false;
        }
    }

    bool parseArray(Json& out, int depth) {
        if (depth > kMaxDepth) {
            return false;
        }
        ++p_;
        out = Json::array();
        skipSpace();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            return true;
        }
        for (;;) {
            skipSpace();
            Json value;
            if (!parseValue(value, depth)) {
                return false;
            }
            out.push_back(std::move(value));
            skipSpace();
            if (p_ == end_) {
                return false;
            }
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ == ']') {
                ++p_;
                return true;
            }
            return false;
        }
    }

    static int hexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    bool hex4(std::uint32_t& out) {
        if (end_ - p_ < 4) {
            return false;
        }
        out = 0;
        for (int i = 0; i < 4; ++i) {
            int digit = hexDigit(p_[i]);
            if (digit < 0) {
                return false;
            }
            out = out * 16 + static_cast<std::uint32_t>(digit);
        }
        p_ += 4;
        return true;
    }

    static void appendUtf8(std::string& out, std::uint32_t c) {
        char buffer[6];
        gint length = g_unichar_to_utf8(c, buffer);
        out.append(buffer, static_cast<size_t>(length));
    }

    static constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    static constexpr std::uint64_t kHighs = 0x8080808080808080ull;

    static std::uint64_t zeroBytes(std::uint64_t v) { return (v - kOnes) & ~v & kHighs; }

    // Advances over plain string content (no quote, backslash or control character), eight
    // bytes at a time where it can; tells whether any byte was outside ASCII.
    bool skipPlain() {
        std::uint64_t high = 0;
        while (end_ - p_ >= 8) {
            std::uint64_t v;
            std::memcpy(&v, p_, 8);
            const std::uint64_t stop = ((v - kOnes * 0x20) & ~v & kHighs) |
                                       zeroBytes(v ^ (kOnes * '"')) | zeroBytes(v ^ (kOnes * '\\'));
            if (stop != 0) {
                break;
            }
            high |= v & kHighs;
            p_ += 8;
        }
        while (p_ != end_) {
            unsigned char c = static_cast<unsigned char>(*p_);
            if (c == '"' || c == '\\' || c < 0x20) {
                break;
            }
            high |= c & 0x80u;
            ++p_;
        }
        return high != 0;
    }

    // Called at the opening quote.
    bool parseString(std::string& out) {
        ++p_;
        for (;;) {
            const char* run = p_;
            const bool nonAscii = skipPlain();
            if (p_ != run) {
                // Escapes and quotes are ASCII, so a run never splits a valid UTF-8 sequence.
                if (nonAscii && !g_utf8_validate_len(run, static_cast<gsize>(p_ - run), nullptr)) {
                    return false;
                }
                out.append(run, static_cast<size_t>(p_ - run));
            }
            if (p_ == end_) {
                return false;
            }
            const char c = *p_;
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c != '\\') {
                return false;  // a raw control character
            }
            ++p_;
            if (p_ == end_) {
                return false;
            }
            const char escape = *p_++;
            switch (escape) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    std::uint32_t unit = 0;
                    if (!hex4(unit)) {
                        return false;
                    }
                    if (unit >= 0xDC00 && unit <= 0xDFFF) {
                        return false;
                    }
                    if (unit >= 0xD800 && unit <= 0xDBFF) {
                        std::uint32_t low = 0;
                        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') {
                            return false;
                        }
                        p_ += 2;
                        if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) {
                            return false;
                        }
                        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    }
                    appendUtf8(out, unit);
                    break;
                }
                default:
                    return false;
            }
        }
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    bool parseNumber(Json& out) {
        const char* start = p_;
        const bool negative = p_ != end_ && *p_ == '-';
        if (negative) {
            ++p_;
        }
        if (p_ == end_ || !isDigit(*p_)) {
            return false;
        }
        if (*p_ == '0') {
            ++p_;
        } else {
            while (p_ != end_ && isDigit(*p_)) ++p_;
        }
        bool integral = true;
        if (p_ != end_ && *p_ == '.') {
            integral = false;
            ++p_;
            if (p_ == end_ || !isDigit(*p_)) {
                return false;
            }
            while (p_ != end_ && isDigit(*p_)) ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            integral = false;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) {
                ++p_;
            }
            if (p_ == end_ || !isDigit(*p_)) {
                return false;
            }
            while (p_ != end_ && isDigit(*p_)) ++p_;
        }
        if (integral) {
            if (negative) {
                std::int64_t value = 0;
                auto [ptr, error] = std::from_chars(start, p_, value);
                if (error == std::errc{} && ptr == p_) {
                    out = value;
                    return true;
                }
            } else {
                std::uint64_t value = 0;
                auto [ptr, error] = std::from_chars(start, p_, value);
                if (error == std::errc{} && ptr == p_) {
                    out = value;
                    return true;
                }
            }
            // Too large for an integer: a floating-point number, as parseJson() does.
        }
        double value = 0;
        auto [ptr, error] = std::from_chars(start, p_, value);
        if (error == std::errc::result_out_of_range) {
            // As parseJson(): an underflow becomes zero, an overflow is refused.
            const std::string token(start, p_);
            value = g_ascii_strtod(token.c_str(), nullptr);
            if (std::isinf(value)) {
                return false;
            }
        } else if (error != std::errc{} || ptr != p_) {
            return false;
        }
        out = value;
        return true;
    }

    const char* p_;
    const char* end_;
};

}  // namespace

std::optional<Json> parseJsonFast(std::string_view text) { return Parser(text).document(); }

bool forEachArrayElement(std::string_view text, const std::function<bool(Json&&)>& take) {
    return Parser(text).arrayElements(take);
}

}  // namespace qv
