/*
 * Names the stages of a streamed reply that are reported to the activity callback.
 */
#pragma once

namespace qv {

enum class LLMStreamActivity {
    Connected,
    Reasoning,
    ToolCall,
};

}  // namespace qv
