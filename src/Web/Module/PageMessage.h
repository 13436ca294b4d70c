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
// The inspector script posts its messages already written out as JSON, so the main thread only
// copies a string. Its largest batch is one line of 64 K characters, each written as a
// six-character escape: about 390 K characters. A longer string is dropped whole: cut, it would not
// read as JSON.
inline constexpr std::size_t kMessageCharacters = 8 * kStringCharacters;

// The posted value as JSON text: a string as it is, and the bounded copy of an object; nothing
// for a string past kMessageCharacters, any other value (arrays included), or one that cannot
// be written out. Runs the copy in the value's own context, which holds the message the web
// process sent, never the page.
std::optional<std::string> boundedJson(JSCValue* value);

}  // namespace qv::page_message
