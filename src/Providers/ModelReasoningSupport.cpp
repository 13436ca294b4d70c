/*
 * Decides from a model's name whether it supports reasoning, by looking for known fragments in the
 * lower-cased name. Unknown names answer false, so a new model family needs a new fragment here.
 */
#include "Providers/ModelReasoningSupport.h"

#include "Platform/Core/Text.h"

#include <initializer_list>
#include <string>

namespace qv::model_reasoning_support {

namespace {

bool containsAny(std::string_view text, std::initializer_list<std::string_view> needles) {
    for (std::string_view needle : needles) {
        if (text.find(needle) != std::string_view::npos) return true;
    }
    return false;
}

bool contains(std::string_view text, std::string_view needle) {
    return text.find(needle) != std::string_view::npos;
}

}  // namespace

bool gemini(std::string_view model) {
    const std::string name = text::toLower(model);
    return containsAny(name, {"gemini-2.5", "gemini-3"});
}

bool anthropic(std::string_view model) {
    const std::string name = text::toLower(model);
    // Fragments match anywhere in the name: "claude-3-7-sonnet" passes, "claude-3-opus" does not.
    return containsAny(name,
                       {"sonnet-4", "opus-4", "3-7-sonnet", "claude-opus", "claude-sonnet-4"});
}

bool openAICompatible(std::string_view model) {
    const std::string lowered = text::toLower(model);
    // A view into `lowered`, which must outlive it.
    const std::string_view name = lowered;
    // "deepseek-r1" passes here; "deepseek-chat" falls through to the later rules and ends as
    // false.
    if (contains(name, "deepseek") &&
        containsAny(name, {"v4", "reasoner", "r1", "v3.2", "thinking"})) {
        return true;
    }
    // These short fragments count only at the start, since they could turn up inside unrelated
    // names. "o3-mini" passes, but a name with a prefix such as "vendor/o3" does not.
    if (name.starts_with("o1") || name.starts_with("o3") || name.starts_with("o4")) return true;
    if (containsAny(name, {"reasoner", "thinking", "qwq"})) return true;
    if (contains(name, "qwen") && contains(name, "think")) return true;
    if (contains(name, "minimax") && containsAny(name, {"m2", "m3", "thinking"})) return true;
    if (contains(name, "kimi")) return containsAny(name, {"thinking", "k2"});
    return false;
}

}  // namespace qv::model_reasoning_support
