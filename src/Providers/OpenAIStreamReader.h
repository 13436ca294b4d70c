#pragma once

#include "Providers/LLMStreamReader.h"

#include <cstdint>
#include <map>
#include <string>

namespace qv {

// Chat-completions events: "data:" lines with one JSON chunk each, ended by "[DONE]". A delta's
// "content" is text, or a list of typed parts ("text", and "thinking" with its text chunks).
class OpenAIStreamReader : public LLMStreamReader {
public:
    using LLMStreamReader::LLMStreamReader;

    LLMResponse response() const override;

    // The reasoning text of one delta object: "reasoning_content", else "reasoning", when
    // non-empty text.
    static JsonTape::Value reasoningChunk(const JsonTape::Value& delta);

private:
    void handleLine(std::string_view line) override;
    void handleChunk(const JsonTape::Value& chunk);
    void addContentParts(const JsonTape::Value& parts);
    // Non-empty string pieces only.
    void addText(const JsonTape::Value& piece);
    void addReasoning(const JsonTape::Value& piece);

    std::string text_;
    std::string reasoning_;
    std::optional<TokenUsage> usage_;
    std::map<std::int64_t, PartialCall> calls_;
};

}  // namespace qv
