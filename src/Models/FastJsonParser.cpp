/*
 * Builds Json values from a parsed tape, either for a whole document or for one array element at a
 * time. parseJsonFast() parses, then build() walks the tape recursively, with number() choosing
 * the numeric type. forEachArrayElement() steps through the outer brackets and commas itself and
 * uses the tape only for the elements, reusing one tape for them all.
 */
#include "Models/FastJsonParser.h"

#include <glib.h>

#include <charconv>
#include <cstdint>
#include <string>
#include <utility>

#include "Platform/Core/JsonTape.h"

namespace qv {

namespace {

// The tape has already refused numbers too large for a double.
Json number(std::string_view text) {
    // Integers stay exact: a minus sign selects the signed type, otherwise the unsigned one is
    // used, so 18446744073709551615 still fits and 18446744073709551616 falls through to double.
    if (text.find_first_of(".eE") == std::string_view::npos) {
        if (text.starts_with('-')) {
            std::int64_t value = 0;
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (error == std::errc{} && end == text.data() + text.size()) return value;
        } else {
            std::uint64_t value = 0;
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (error == std::errc{} && end == text.data() + text.size()) return value;
        }
        // Too large for an integer: a floating-point number, as parseJson() does.
    }
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // On this error from_chars leaves value as it was, so a second reader is needed; the string
    // copy gives it the terminating NUL it expects.
    if (error == std::errc::result_out_of_range) {
        // An underflow: zero or the nearest subnormal, as parseJson() reads it.
        value = g_ascii_strtod(std::string(text).c_str(), nullptr);
    }
    return value;
}

Json build(const JsonTape::Value& value) {
    switch (value.type()) {
        case JsonTape::Type::Null:
            return nullptr;
        case JsonTape::Type::False:
            return false;
        case JsonTape::Type::True:
            return true;
        case JsonTape::Type::Number:
            return number(value.raw());
        case JsonTape::Type::String:
            return *value.string();
        case JsonTape::Type::Array: {
            Json out = Json::array();
            for (JsonTape::Value element = value.first(); element; element = element.next()) {
                out.push_back(build(element));
            }
            return out;
        }
        case JsonTape::Type::Object: {
            Json out = Json::object();
            // Keys and values alternate as siblings, so two steps lead from one key to the next.
            for (JsonTape::Value key = value.firstKey(); key; key = key.next().next()) {
                // A repeated key keeps its first position and takes the last value, as parseJson().
                out[*key.string()] = build(key.next());
            }
            return out;
        }
    }
    return nullptr;
}

void skipSpace(std::string_view text, std::size_t& pos) {
    while (pos < text.size() &&
           (text[pos] == ' ' || text[pos] == '\n' || text[pos] == '\r' || text[pos] == '\t')) {
        ++pos;
    }
}

}  // namespace

std::optional<Json> parseJsonFast(std::string_view text) {
    JsonTape tape;
    if (!tape.parse(text)) return std::nullopt;
    return build(tape.root());
}

bool forEachArrayElement(std::string_view text, const std::function<bool(Json&&)>& take) {
    // A UTF-8 byte order mark takes three bytes and is stepped over.
    std::size_t pos = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    skipSpace(text, pos);
    if (pos == text.size() || text[pos] != '[') return false;
    ++pos;
    skipSpace(text, pos);
    // An empty array succeeds without a call to take; it is handled here because the loop below
    // starts by parsing an element.
    if (pos < text.size() && text[pos] == ']') {
        ++pos;
        skipSpace(text, pos);
        return pos == text.size();
    }
    JsonTape tape;
    for (;;) {
        // An element is passed on before the rest is checked, so "[1, 2" hands over both numbers
        // and then gives false.
        if (!tape.parseAt(text, pos, 1) || !take(build(tape.root()))) return false;
        skipSpace(text, pos);
        if (pos == text.size()) return false;
        if (text[pos] == ',') {
            ++pos;
            continue;
        }
        if (text[pos] != ']') return false;
        ++pos;
        skipSpace(text, pos);
        return pos == text.size();
    }
}

}  // namespace qv
