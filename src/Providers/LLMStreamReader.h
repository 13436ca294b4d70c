#pragma once

#include "Platform/Core/JsonTape.h"
#include "Platform/Core/LineSplitter.h"
#include "Providers/LLMError.h"
#include "Providers/LLMResponse.h"
#include "Providers/LLMStreamCallbacks.h"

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
    // The body ended.
    void finish();

    // True once the reply has ended in-band or failed: the caller stops reading.
    bool isFinished() const { return ended_ || error_.has_value(); }
    // An error event inside the stream; the call fails with it instead of returning a reply.
    const std::optional<LLMError>& error() const { return error_; }
    // The reply as assembled so far (complete once the body has ended).
    virtual LLMResponse response() const = 0;

protected:
    // A tool call whose arguments arrive in pieces.
    struct PartialCall {
        std::string id;
        std::string name;
        std::string arguments;
    };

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
    void feedLine(std::string_view line);

    JsonTape tape_;
    LineSplitter splitter_;
    bool ended_ = false;
    std::optional<LLMError> error_;
};

// The payload of an SSE field line "NAME:value", trimmed of spaces and tabs, or false when the
// line is another field. `line` must already be trimmed.
bool sseField(std::string_view line, std::string_view name, std::string_view& value);

// Appends a stored text, falling back to absent when empty.
inline std::optional<std::string> nonEmpty(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

}  // namespace qv
