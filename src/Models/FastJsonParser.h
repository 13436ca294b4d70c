#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "Platform/Core/Json.h"

namespace qv {

// Reads a document through the strict tape reader: the same value as parseJson() for the same
// text, but several times faster on large documents made mostly of long strings, such as the
// conversation file with its attachments. It refuses what the tape refuses (JsonTape.h): all
// that parseJson() refuses, and also a NUL byte outside a string and absurdly deep nesting.
std::optional<Json> parseJsonFast(std::string_view text);

// Reads a document that must be one JSON array, handing each element to `take` as soon as it
// is parsed, so that only one element's document is held at a time. Stops with false at the
// first element `take` refuses (returns false for) or at anything parseJsonFast() would refuse;
// elements already handed over stay handed over.
bool forEachArrayElement(std::string_view text, const std::function<bool(Json&&)>& take);

}  // namespace qv
