#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

// Small typed look-ups shared by the record codecs and the stream readers. Each answers nothing
// when the key is missing or holds another type, so callers never meet a nlohmann exception.
namespace qv::jsonread {

template <class J>
const J* member(const J& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

template <class J>
const std::string* string(const J& object, std::string_view key) {
    const J* value = member(object, key);
    return value && value->is_string() ? value->template get_ptr<const std::string*>() : nullptr;
}

template <class J>
const J* object(const J& object, std::string_view key) {
    const J* value = member(object, key);
    return value && value->is_object() ? value : nullptr;
}

template <class J>
const J* array(const J& object, std::string_view key) {
    const J* value = member(object, key);
    return value && value->is_array() ? value : nullptr;
}

// An integer that fits in 64 signed bits; floats and larger unsigned values are not integers.
template <class J>
std::optional<std::int64_t> integer(const J& value) {
    if (value.is_number_unsigned()) {
        auto u = value.template get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer()) return value.template get<std::int64_t>();
    return std::nullopt;
}

template <class J>
std::optional<std::int64_t> integer(const J& object, std::string_view key) {
    const J* value = member(object, key);
    return value ? integer(*value) : std::nullopt;
}

// True when every element of the array is an object.
template <class J>
bool allObjects(const J& array) {
    for (const auto& element : array) {
        if (!element.is_object()) return false;
    }
    return true;
}

}  // namespace qv::jsonread
