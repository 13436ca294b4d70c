#pragma once

#include <string_view>

namespace qv {

// Which models the hosted backends ask for reasoning, one name rule per protocol family. The rule
// follows the backend, not the model's vendor.
namespace model_reasoning_support {

bool gemini(std::string_view model);
bool anthropic(std::string_view model);
bool openAICompatible(std::string_view model);

}  // namespace model_reasoning_support

}  // namespace qv
