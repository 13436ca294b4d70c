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
// Appends `text` as a JSON string exactly as dumpJson writes it, without a document around it:
// for texts written often and large, where building the document costs more than the text.
void appendJsonString(std::string& out, std::string_view text);

// Typed look-ups of one member of a JSON object, for every reader of records and replies. Each
// gives nothing when `object` is not an object, or the member is missing or of another JSON type
// (null included), so strict readers fail on it and tolerant readers fall back to a default;
// none ever throws.
const Json* jsonMember(const Json& object, std::string_view key);
const Json* jsonObject(const Json& object, std::string_view key);
const Json* jsonArray(const Json& object, std::string_view key);
std::optional<std::string> jsonString(const Json& object, std::string_view key);
// The text itself, moved out of a document that is about to be dropped.
std::optional<std::string> jsonTakeString(Json& object, std::string_view key);
// A read of a document that stays: a copy.
std::optional<std::string> jsonTakeString(const Json& object, std::string_view key);
std::optional<bool> jsonBool(const Json& object, std::string_view key);
// A whole number that fits 64 signed bits, also when written as a float ("2.0").
std::optional<std::int64_t> jsonInt(const Json& object, std::string_view key);
// An integer literal only: 5.0 or "5" are not one.
std::optional<std::int64_t> jsonStrictInt(const Json& value);
std::optional<std::int64_t> jsonStrictInt(const Json& object, std::string_view key);
std::optional<double> jsonNumber(const Json& object, std::string_view key);
// Present and not null: a strict reader must then be able to read it.
bool jsonIsPresent(const Json& object, std::string_view key);
// True when every element of the array is an object.
bool jsonAllObjects(const Json& array);

}  // namespace qv
