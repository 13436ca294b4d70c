#include "Providers/LLMImage.h"

#include "Providers/JsonRead.h"

namespace qv {

using Json = nlohmann::ordered_json;

Json LLMImage::toJson() const { return Json{{"mimeType", mimeType}, {"base64", base64}}; }

std::optional<LLMImage> LLMImage::fromJson(const Json& json) {
    const std::string* mime = jsonread::string(json, "mimeType");
    const std::string* data = jsonread::string(json, "base64");
    if (!mime || !data) return std::nullopt;
    return LLMImage{*mime, *data};
}

}  // namespace qv
