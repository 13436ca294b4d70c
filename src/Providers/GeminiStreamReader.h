#pragma once

#include "Providers/LLMStreamReader.h"

#include <string>
#include <vector>

namespace qv {

// Generate-content events: "data:" lines with one response chunk each. "[DONE]" is not an end
// marker here; the reply ends with the body.
class GeminiStreamReader : public LLMStreamReader {
public:
    using LLMStreamReader::LLMStreamReader;

    LLMResponse response() const override;

    // One function-call object as a tool call: fresh id, compact "args" or "{}".
    static LLMToolCall toolCall(const JsonTape::Value& functionCall);
    // The tool call of a content part with a "functionCall", keeping the part's
    // "thoughtSignature"; nothing for other parts.
    static std::optional<LLMToolCall> toolCallOfPart(const JsonTape::Value& part);
    // The usage of a "usageMetadata" object: the thinking tokens count as completion tokens, as
    // they are billed.
    static TokenUsage usage(const JsonTape::Value& metadata);
    // The parts of the first candidate, when they are a list of objects; else empty.
    static JsonTape::Value firstCandidateParts(const JsonTape::Value& reply);

private:
    void handleLine(std::string_view line) override;

    std::string text_;
    std::string reasoning_;
    std::vector<LLMToolCall> calls_;
    std::optional<TokenUsage> usage_;
};

}  // namespace qv
