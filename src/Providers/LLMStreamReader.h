#pragma once

#include "Providers/JsonTape.h"
#include "Providers/LLMError.h"
#include "Providers/LLMResponse.h"
#include "Providers/LLMStreamCallbacks.h"
#include "Providers/SseLineSplitter.h"

#include <optional>
#include <string_view>

namespace qv {

// Turns the server-sent events of one streamed reply into callbacks and one `LLMResponse`. Pure:
// bytes or lines go in, nothing is read or sent. A reader serves one reply only.
class LLMStreamReader {
public:
    explicit LLMStreamReader(LLMStreamCallbacks callbacks);
    virtual ~LLMStreamReader();

    LLMStreamReader(const LLMStreamReader&) = delete;
    LLMStreamReader& operator=(const LLMStreamReader&) = delete;

    // Raw body bytes, split anywhere.
    void feed(std::string_view bytes);
    // One line without its terminator.
    void feedLine(std::string_view line);
    // The body ended.
    void finish();

    // True once the reply has ended in-band or failed: the caller stops reading.
    bool isFinished() const { return ended_ || error_.has_value(); }
    // An error event inside the stream; the call fails with it instead of returning a reply.
    const std::optional<LLMError>& error() const { return error_; }
    // The reply as assembled so far (complete once the body has ended).
    virtual LLMResponse response() const = 0;

protected:
    // `line` is trimmed of spaces and tabs.
    virtual void handleLine(std::string_view line) = 0;

    void endReply() { ended_ = true; }
    void fail(LLMError error) { error_ = std::move(error); }

    // The payload as a JSON object, or an empty value when it is not one (or nests absurdly
    // deep). Valid until the next call.
    JsonTape::Value parseObject(std::string_view payload);
    // The text of an in-stream error value: its "message", else its type, else the JSON.
    static std::string errorText(const JsonTape::Value& error);

    LLMStreamCallbacks callbacks_;

private:
    JsonTape tape_;
    SseLineSplitter splitter_;
    bool ended_ = false;
    std::optional<LLMError> error_;
};

// Appends a stored text, falling back to absent when empty.
inline std::optional<std::string> nonEmpty(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

}  // namespace qv
