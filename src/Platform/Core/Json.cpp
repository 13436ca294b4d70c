/*
 * Parses, writes and reads JSON without throwing on bad text or unexpected shapes. Apart from the
 * moving jsonTakeString(), the typed readers go through jsonMember(), which gives null for a
 * non-object or a missing key, and then test the type before they take the value, because
 * nlohmann's get would throw on a mismatch. appendJsonString() writes a string by hand and must
 * stay byte for byte equal to dumpJson().
 */
#include "Platform/Core/Json.h"

#include <glib.h>

#include <limits>

namespace qv {

std::optional<Json> parseJson(std::string_view text) {
    // The last argument turns exceptions off; a failed parse then gives a discarded value, which
    // is not the same as a JSON null.
    Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

std::string dumpJson(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void appendJsonString(std::string& out, std::string_view text) {
    // Invalid UTF-8 (and NUL, which validation refuses) takes the document's way, so its
    // replacement characters fall exactly where dumpJson puts them.
    if (!g_utf8_validate_len(text.data(), text.size(), nullptr)) {
        out += dumpJson(Json(std::string(text)));
        return;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Plain bytes pass without a write, and run marks where they began; the stretch is copied
        // in one go at the next escape or after the loop. Bytes from 0x80 up are checked UTF-8 and
        // go out unchanged.
        if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
        out.append(text, run, i - run);
        run = i + 1;
        switch (byte) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\u00";
                out += kHex[byte >> 4];
                out += kHex[byte & 0xF];
        }
    }
    out.append(text, run);
    out += '"';
}

const Json* jsonMember(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const Json* jsonObject(const Json& object, std::string_view key) {
    const Json* v = jsonMember(object, key);
    return v != nullptr && v->is_object() ? v : nullptr;
}

const Json* jsonArray(const Json& object, std::string_view key) {
    const Json* v = jsonMember(object, key);
    return v != nullptr && v->is_array() ? v : nullptr;
}

std::optional<std::string> jsonString(const Json& object, std::string_view key) {
    const Json* v = jsonMember(object, key);
    if (v == nullptr || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<std::string> jsonTakeString(Json& object, std::string_view key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    // The member stays in the object with a moved-from string, so its text must not be relied on
    // again.
    return std::move(it->get_ref<std::string&>());
}

std::optional<std::string> jsonTakeString(const Json& object, std::string_view key) {
    return jsonString(object, key);
}

std::optional<bool> jsonBool(const Json& object, std::string_view key) {
    const Json* v = jsonMember(object, key);
    if (v == nullptr || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

std::optional<std::int64_t> jsonStrictInt(const Json& value) {
    // Tested first because is_number_integer() is true for unsigned values too, and a plain get
    // would turn one above the signed maximum negative.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    return std::nullopt;
}

std::optional<std::int64_t> jsonStrictInt(const Json& object, std::string_view key) {
    const Json* v = jsonMember(object, key);
    return v != nullptr ? jsonStrictInt(*v) : std::nullopt;
}

std::optional<std::int64_t> jsonInt(const Json& object, std::string_view key) {
    const Json* v = jsonMember(object, key);
    if (v == nullptr) return std::nullopt;
    if (v->is_number_float()) {
        const double d = v->get<double>();
        // A whole number written as a float still counts; anything else does not.
        if (d >= -9.2e18 && d <= 9.2e18 && static_cast<double>(static_cast<std::int64_t>(d)) == d) {
            return static_cast<std::int64_t>(d);
        }
        return std::nullopt;
    }
    return jsonStrictInt(*v);
}

// Integers convert too, and beyond 2^53 may lose their last digits.
std::optional<double> jsonNumber(const Json& object, std::string_view key) {
    const Json* v = jsonMember(object, key);
    if (v == nullptr || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

bool jsonIsPresent(const Json& object, std::string_view key) {
    const Json* v = jsonMember(object, key);
    return v != nullptr && !v->is_null();
}

// An empty array gives true.
bool jsonAllObjects(const Json& array) {
    for (const Json& element : array) {
        if (!element.is_object()) return false;
    }
    return true;
}

}  // namespace qv
