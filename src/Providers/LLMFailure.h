#pragma once

#include "Platform/Core/Error.h"
#include "Providers/LLMError.h"

#include <string>
#include <variant>

namespace qv {

// Why a model call failed: a backend failure with its fixed text, or a transport or platform
// error passed on unchanged (a cancel among them).
class LLMFailure {
public:
    LLMFailure(LLMError error) : value_(std::move(error)) {}  // NOLINT: implicit by design
    LLMFailure(Error error) : value_(std::move(error)) {}     // NOLINT: implicit by design

    const LLMError* llmError() const { return std::get_if<LLMError>(&value_); }
    const Error* error() const { return std::get_if<Error>(&value_); }
    bool isCancelled() const;

    // The text the user reads in the transcript.
    std::string message() const;

    bool operator==(const LLMFailure&) const = default;

private:
    std::variant<LLMError, Error> value_;
};

}  // namespace qv
