#pragma once

#include <jsc/jsc.h>

#include <cstddef>
#include <optional>
#include <string>

namespace qv::page_message {

// What a page message may bring before it is written out as JSON: every string its first
// kStringCharacters, all strings together kTotalCharacters, objects and arrays their first
// kEntries entries and no deeper than kDepth. A page's message of any size is converted at a
// bounded cost; what the store keeps of a record is far less than this.
inline constexpr std::size_t kStringCharacters = 64 * 1024 + 8;
inline constexpr std::size_t kTotalCharacters = 4 * kStringCharacters;
inline constexpr std::size_t kEntries = 64;
inline constexpr std::size_t kDepth = 3;

// The bounded copy of a posted object as JSON text; nothing for a value that is not an object
// (arrays included) or cannot be written out. Runs the copy in the value's own context, which
// holds the message the web process sent, never the page.
std::optional<std::string> boundedJson(JSCValue* value);

}  // namespace qv::page_message
