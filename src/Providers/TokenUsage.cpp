#include "Providers/TokenUsage.h"

#include "Providers/JsonRead.h"

namespace qv {

using Json = nlohmann::ordered_json;

Json TokenUsage::toJson() const {
    return Json{{"promptTokens", promptTokens}, {"completionTokens", completionTokens}};
}

std::optional<TokenUsage> TokenUsage::fromJson(const Json& json) {
    auto prompt = jsonread::integer(json, "promptTokens");
    auto completion = jsonread::integer(json, "completionTokens");
    if (!prompt || !completion) return std::nullopt;
    return TokenUsage{*prompt, *completion};
}

}  // namespace qv
