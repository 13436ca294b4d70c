#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// Ordered, so records keep their documented key order when written.
using Json = nlohmann::ordered_json;

// No-throw parse; nullopt for anything that is not one complete JSON value.
std::optional<Json> parseJson(std::string_view text);

// Compact text; invalid UTF-8 inside strings becomes U+FFFD instead of throwing.
std::string dumpJson(const Json& value);

// Tolerant member reads: the value when `key` exists with the right type, else nullopt.
std::optional<std::string> jsonString(const Json& object, std::string_view key);
std::optional<bool> jsonBool(const Json& object, std::string_view key);
std::optional<std::int64_t> jsonInt(const Json& object, std::string_view key);
std::optional<double> jsonNumber(const Json& object, std::string_view key);

}  // namespace qv
