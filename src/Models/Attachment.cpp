#include "Models/Attachment.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <string_view>

#include "Models/JsonFields.h"
#include "Platform/Core/Base64.h"
#include "Platform/Core/Text.h"

namespace qv {

namespace {

constexpr std::array<std::string_view, 19> kTextExtensions{
    "txt", "md",  "markdown", "html", "htm", "css",   "js",   "ts",  "json", "svg",
    "xml", "yml", "yaml",     "csv",  "sh",  "py",    "swift", "toml", "ini",
};

std::string extensionOf(std::string_view filename) {
    size_t slash = filename.rfind('/');
    std::string_view last = slash == std::string_view::npos ? filename : filename.substr(slash + 1);
    size_t dot = last.rfind('.');
    if (dot == std::string_view::npos) {
        return {};
    }
    return text::toLower(last.substr(dot + 1));
}

// One decimal, without the process locale deciding the separator.
std::string oneDecimal(double value) {
    std::array<char, 32> buffer{};
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, 1);
    if (error != std::errc{}) {
        return "?";
    }
    return std::string(buffer.data(), end);
}

}  // namespace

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
    const std::uint64_t size = data.size();
    if (size == 1) {
        return "1 byte";
    }
    if (size < 1000) {
        return std::to_string(size) + " bytes";
    }
    constexpr std::array<std::string_view, 5> kUnits{"kB", "MB", "GB", "TB", "PB"};
    double value = static_cast<double>(size) / 1000.0;
    size_t unit = 0;
    // Move up a unit once rounding to one decimal would show 1000.0.
    while (value >= 999.95 && unit + 1 < kUnits.size()) {
        value /= 1000.0;
        ++unit;
    }
    return oneDecimal(value) + " " + std::string(kUnits[unit]);
}

Json Attachment::toJson() const {
    Json json = Json::object();
    json["id"] = id.str();
    json["filename"] = filename;
    json["mimeType"] = mimeType;
    json["data"] = base64Encode(data);
    return json;
}

std::optional<Attachment> Attachment::fromJson(const Json& json) {
    namespace f = json_fields;
    auto id = f::uuid(json, "id");
    auto filename = f::string(json, "filename");
    auto mimeType = f::string(json, "mimeType");
    auto encoded = f::string(json, "data");
    if (!id || !filename || !mimeType || !encoded) {
        return std::nullopt;
    }
    auto data = base64Decode(*encoded);
    if (!data) {
        return std::nullopt;
    }
    return Attachment{*id, std::move(*filename), std::move(*mimeType), std::move(*data)};
}

}  // namespace qv
