/*
 * Moves attachments between raw bytes in memory and JSON that carries them as Base64. Both
 * fromJson() overloads run through readAttachment(), which has decodeData() turn the payload back
 * into bytes. Whether a file is textual is judged from its media type and name, without a look at
 * the bytes.
 */
#include "Models/Attachment.h"

#include <glib.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "Platform/Core/Base64.h"
#include "Platform/Core/GObjectPtr.h"
#include "Platform/Core/Text.h"

namespace qv {

namespace {

// Entries are lower case and have no dot, the form extensionOf() returns; any other spelling would
// never match.
constexpr std::array<std::string_view, 19> kTextExtensions{
    "txt", "md",  "markdown", "html", "htm", "css", "js",    "ts",   "json", "svg",
    "xml", "yml", "yaml",     "csv",  "sh",  "py",  "swift", "toml", "ini",
};

// Looks at the last path component alone, so "v1.2/notes" has no extension. "docs/Page.HTML" gives
// "html", ".css" gives "css", and a name ending in a dot gives an empty text.
std::string extensionOf(std::string_view filename) {
    size_t slash = filename.rfind('/');
    std::string_view last = slash == std::string_view::npos ? filename : filename.substr(slash + 1);
    size_t dot = last.rfind('.');
    if (dot == std::string_view::npos) {
        return {};
    }
    return text::toLower(last.substr(dot + 1));
}

}  // namespace

// Table-driven, so that loading a history full of attachments stays quick; accepts and refuses
// exactly what base64Decode() does.
std::optional<std::string> Attachment::decodeData(std::string_view text) {
    // Computed at compile time. Bytes outside the alphabet map to -1, '=' among them, so padding
    // in the middle of the text is refused.
    static constexpr auto kValues = [] {
        std::array<std::int8_t, 256> table{};
        table.fill(-1);
        constexpr std::string_view kAlphabet =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (size_t i = 0; i < kAlphabet.size(); ++i) {
            table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
        }
        return table;
    }();
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    // Counts the '=' signs at the end; "====" has four and is refused below.
    size_t padding = 0;
    while (padding < text.size() && text[text.size() - 1 - padding] == '=') {
        ++padding;
    }
    if (padding > 2) {
        return std::nullopt;
    }
    const std::string_view body = text.substr(0, text.size() - padding);
    const size_t whole = body.size() / 4;
    const size_t rest = body.size() % 4;
    // Sized exactly in advance, because the loops write through a raw pointer. "TWE=" has a body
    // of three characters, so whole is 0, rest is 3 and the result takes 2 bytes.
    std::string out(whole * 3 + (rest == 3 ? 2 : rest == 2 ? 1 : 0), '\0');
    char* to = out.data();
    const unsigned char* from = reinterpret_cast<const unsigned char*>(body.data());
    for (size_t group = 0; group < whole; ++group, from += 4) {
        const int a = kValues[from[0]];
        const int b = kValues[from[1]];
        const int c = kValues[from[2]];
        const int d = kValues[from[3]];
        // -1 has its sign bit set, so the combined value is negative as soon as one of the four is
        // invalid.
        if ((a | b | c | d) < 0) {
            return std::nullopt;
        }
        // Four 6-bit values form 24 bits, or three bytes: "TWFu" is 19, 22, 5, 46 and yields 77,
        // 97, 110, which is "Man".
        const std::uint32_t bits = (std::uint32_t(a) << 18) | (std::uint32_t(b) << 12) |
                                   (std::uint32_t(c) << 6) | std::uint32_t(d);
        *to++ = static_cast<char>(bits >> 16);
        *to++ = static_cast<char>(bits >> 8);
        *to++ = static_cast<char>(bits);
    }
    // Gathers the last, padded group. For "TWE=" the values 19, 22, 4 make 79236; shifted right by
    // 10 and by 2 this gives the bytes 77 and 97, "Ma".
    std::uint32_t bits = 0;
    for (size_t i = 0; i < rest; ++i) {
        const int value = kValues[from[i]];
        if (value < 0) {
            return std::nullopt;
        }
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
    }
    // The unused low bits of a padded group are ignored, as base64Decode() does.
    if (rest == 3) {
        *to++ = static_cast<char>(bits >> 10);
        *to++ = static_cast<char>(bits >> 2);
    } else if (rest == 2) {
        *to++ = static_cast<char>(bits >> 4);
    } else if (rest == 1) {
        return std::nullopt;
    }
    return out;
}

// The media type test is case-sensitive, but the extension can still decide: "application/json"
// passes when the file is called data.json.
bool Attachment::isTextual() const {
    if (mimeType.starts_with("text/")) {
        return true;
    }
    std::string extension = extensionOf(filename);
    for (std::string_view known : kTextExtensions) {
        if (extension == known) {
            return true;
        }
    }
    return false;
}

std::string Attachment::byteLabel() const {
    // The desktop's own wording, units and decimal mark.
    return gobj::takeString(g_format_size(data.size()));
}

// The bytes are encoded because JSON strings must be valid Unicode, which raw data need not be.
Json Attachment::toJson() const {
    Json json = Json::object();
    json["id"] = id.str();
    json["filename"] = filename;
    json["mimeType"] = mimeType;
    json["data"] = base64Encode(data);
    return json;
}

namespace {

// J is either const Json or Json. In the second case texts may already have been taken out when
// reading fails, so the document is not to be used again.
template <class J>
std::optional<Attachment> readAttachment(J& json) {
    auto id = jsonUuid(json, "id");
    auto filename = jsonTakeString(json, "filename");
    auto mimeType = jsonTakeString(json, "mimeType");
    const Json* encoded = jsonMember(json, "data");
    if (!id || !filename || !mimeType || encoded == nullptr || !encoded->is_string()) {
        return std::nullopt;
    }
    auto data = Attachment::decodeData(encoded->template get_ref<const std::string&>());
    if (!data) {
        return std::nullopt;
    }
    // Has to be a compile-time branch, since a const document offers no writable string to swap.
    if constexpr (!std::is_const_v<J>) {
        // Frees the encoded text now, so its memory serves the next attachment.
        std::string().swap(json["data"].template get_ref<std::string&>());
    }
    return Attachment{*id, std::move(*filename), std::move(*mimeType), std::move(*data)};
}

}  // namespace

std::optional<Attachment> Attachment::fromJson(const Json& json) { return readAttachment(json); }

// A named rvalue reference is an lvalue, so J becomes plain Json here and the branch that frees
// the encoded text is compiled in.
std::optional<Attachment> Attachment::fromJson(Json&& json) { return readAttachment(json); }

}  // namespace qv
