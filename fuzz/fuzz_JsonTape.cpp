#include "Platform/Core/JsonTape.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string_view>

// The tape must accept exactly what the document parser accepts, and read the same strings.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    qv::JsonTape tape;
    const bool accepted = tape.parse(text);
    // nlohmann reads a NUL byte as the end of the input; the tape refuses it, in a string or not.
    if (text.find('\0') != std::string_view::npos) {
        if (accepted) std::abort();
        return 0;
    }
    auto document = nlohmann::ordered_json::parse(text, nullptr, false);
    if (!accepted) {
        // Only the nesting limit may make the tape refuse a valid document.
        if (!document.is_discarded()) {
            int depth = 0;
            int deepest = 0;
            bool inString = false;
            bool escaped = false;
            for (char c : text) {
                if (inString) {
                    if (escaped)
                        escaped = false;
                    else if (c == '\\')
                        escaped = true;
                    else if (c == '"')
                        inString = false;
                } else if (c == '"') {
                    inString = true;
                } else if (c == '[' || c == '{') {
                    deepest = std::max(deepest, ++depth);
                } else if (c == ']' || c == '}') {
                    --depth;
                }
            }
            if (deepest <= qv::JsonTape::kMaxDepth) std::abort();
        }
        return 0;
    }
    if (document.is_discarded()) std::abort();
    qv::JsonTape::Value root = tape.root();
    if (document.is_string() && root.string() != document.get<std::string>()) std::abort();
    if (document.is_object()) {
        for (const auto& [key, value] : document.items()) {
            qv::JsonTape::Value member = root.get(key);
            if (!member) std::abort();
            if (value.is_string() && member.string() != value.get<std::string>()) std::abort();
            if (value.is_number_integer() && !value.is_number_unsigned() &&
                member.integer() != value.get<std::int64_t>()) {
                std::abort();
            }
        }
    }
    return 0;
}
