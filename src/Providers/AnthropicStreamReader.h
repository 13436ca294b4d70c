/*
 * Gathers the pieces of a single streamed reply in fields that response() reads; nothing clears
 * them, so another reply needs a new reader.
 */
#pragma once

#include "Providers/LLMStreamReader.h"

#include <cstdint>
#include <map>
#include <string>

namespace qv {

// Messages-protocol events: an "event:" line names how the following "data:" lines are read.
class AnthropicStreamReader : public LLMStreamReader {
public:
    using LLMStreamReader::LLMStreamReader;

    LLMResponse response() const override;

private:
    void handleLine(std::string_view line) override;
    void handleData(std::string_view payload);
    void blockStart(const JsonTape::Value& block, std::int64_t index);
    void blockDelta(const JsonTape::Value& delta, std::int64_t index);

    std::string event_;
    std::string text_;
    std::string reasoning_;
    std::string signature_;
    std::string redacted_;
    // Keyed by content block index, so argument pieces find their call and response() lists the
    // calls in block order.
    std::map<std::int64_t, PartialCall> calls_;
    std::int64_t inputTokens_ = 0;
    std::int64_t outputTokens_ = 0;
};

}  // namespace qv
