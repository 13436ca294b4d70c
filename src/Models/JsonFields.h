#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Core/Date.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/Uuid.h"

// Typed look-ups of one member of a JSON object, shared by the record codecs. Each gives nothing
// when the member is missing, null or of another JSON type, so strict readers fail on it and
// tolerant readers fall back to their default.
namespace qv::json_fields {

inline const Json* find(const Json& object, std::string_view key) {
    if (!object.is_object()) {
        return nullptr;
    }
    auto it = object.find(std::string(key));
    return it == object.end() ? nullptr : &*it;
}

inline std::optional<std::string> string(const Json& object, std::string_view key) {
    const Json* value = find(object, key);
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

// The text itself, moved out of a document that is about to be dropped.
inline std::optional<std::string> takeString(Json& object, std::string_view key) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    auto it = object.find(std::string(key));
    if (it == object.end() || !it->is_string()) {
        return std::nullopt;
    }
    return std::move(it->get_ref<std::string&>());
}

inline std::optional<std::string> takeString(const Json& object, std::string_view key) {
    return string(object, key);
}

inline std::optional<bool> boolean(const Json& object, std::string_view key) {
    const Json* value = find(object, key);
    if (value == nullptr || !value->is_boolean()) {
        return std::nullopt;
    }
    return value->get<bool>();
}

// Integers only: 5.0 or "5" are not an integer.
inline std::optional<std::int64_t> integer(const Json& object, std::string_view key) {
    const Json* value = find(object, key);
    if (value == nullptr || !value->is_number_integer()) {
        return std::nullopt;
    }
    if (value->is_number_unsigned()) {
        auto unsignedValue = value->get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(INT64_MAX)) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(unsignedValue);
    }
    return value->get<std::int64_t>();
}

inline std::optional<double> number(const Json& object, std::string_view key) {
    const Json* value = find(object, key);
    if (value == nullptr || !value->is_number()) {
        return std::nullopt;
    }
    return value->get<double>();
}

inline std::optional<Uuid> uuid(const Json& object, std::string_view key) {
    std::optional<std::string> text = string(object, key);
    if (!text) {
        return std::nullopt;
    }
    return Uuid::parse(*text);
}

inline std::optional<Date> date(const Json& object, std::string_view key) {
    std::optional<double> seconds = number(object, key);
    if (!seconds) {
        return std::nullopt;
    }
    return fromReferenceSeconds(*seconds);
}

// Present and not null: a strict reader must then be able to read it.
inline bool isPresent(const Json& object, std::string_view key) {
    const Json* value = find(object, key);
    return value != nullptr && !value->is_null();
}

}  // namespace qv::json_fields
