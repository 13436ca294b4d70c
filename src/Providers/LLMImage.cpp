/*
 * Converts an image to JSON and back under two string keys, so both directions must keep the same
 * key names.
 */
#include "Providers/LLMImage.h"

#include "Platform/Core/Json.h"

namespace qv {

Json LLMImage::toJson() const { return Json{{"mimeType", mimeType}, {"base64", base64}}; }

std::optional<LLMImage> LLMImage::fromJson(const Json& json) {
    std::optional<std::string> mime = jsonString(json, "mimeType");
    std::optional<std::string> data = jsonString(json, "base64");
    if (!mime || !data) return std::nullopt;
    return LLMImage{*mime, *data};
}

}  // namespace qv
