#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Core/Json.h"
#include "Platform/Core/Uuid.h"

namespace qv {

// A file the user attached to a message, held whole in memory.
struct Attachment {
    Uuid id = Uuid::generate();
    std::string filename;
    std::string mimeType;
    // Raw bytes, not necessarily text.
    std::string data;

    bool operator==(const Attachment&) const = default;

    // Whether the content can go into the model's context as text: a "text/" media type or
    // one of the known text file extensions (any case).
    bool isTextual() const;
    // The size of `data` as the desktop words it, in decimal units ("1 byte", "12 bytes",
    // "1.5 kB", "2.0 MB", a no-break space before the unit).
    std::string byteLabel() const;

    Json toJson() const;
    // Strict: every key present with its type; "data" strict standard Base64.
    static std::optional<Attachment> fromJson(const Json& json);
    // The same, taking the texts out of a document that is dropped afterwards.
    static std::optional<Attachment> fromJson(Json&& json);

    // Strict standard Base64 with padding, as stored in "data".
    static std::optional<std::string> decodeData(std::string_view text);
};

}  // namespace qv
