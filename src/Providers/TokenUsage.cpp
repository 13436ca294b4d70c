/*
 * Converts token counts to a JSON object and back, using the same two keys both ways.
 */
#include "Providers/TokenUsage.h"

#include "Platform/Core/Json.h"

namespace qv {

Json TokenUsage::toJson() const {
    return Json{{"promptTokens", promptTokens}, {"completionTokens", completionTokens}};
}

std::optional<TokenUsage> TokenUsage::fromJson(const Json& json) {
    auto prompt = jsonStrictInt(json, "promptTokens");
    auto completion = jsonStrictInt(json, "completionTokens");
    // One unreadable count rejects the whole object.
    if (!prompt || !completion) return std::nullopt;
    return TokenUsage{*prompt, *completion};
}

}  // namespace qv
