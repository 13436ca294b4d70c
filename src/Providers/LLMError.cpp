/*
 * Builds each kind of backend failure and turns it into the text the user reads. Each factory
 * starts from a default error and fills in just the fields that its kind uses, and message() later
 * picks the wording by kind and reads those same fields.
 */
#include "Providers/LLMError.h"

#include <charconv>

namespace qv {

LLMError LLMError::noKey(std::string name) {
    LLMError error;
    error.kind = Kind::NoKey;
    error.providerName = std::move(name);
    return error;
}

LLMError LLMError::badKey(std::string name) {
    LLMError error;
    error.kind = Kind::BadKey;
    error.providerName = std::move(name);
    return error;
}

LLMError LLMError::http(int statusCode, std::string responseBody) {
    LLMError error;
    error.kind = Kind::Http;
    error.status = statusCode;
    error.body = std::move(responseBody);
    return error;
}

LLMError LLMError::decoding(std::string text) {
    LLMError error;
    error.kind = Kind::Decoding;
    error.detail = std::move(text);
    return error;
}

LLMError LLMError::refused(std::string text) {
    LLMError error;
    error.kind = Kind::Refused;
    error.detail = std::move(text);
    return error;
}

std::string LLMError::message() const {
    switch (kind) {
        case Kind::NoKey:
            return "No API key set for " + providerName +
                   ". Add one in Settings \u2192 AI Provider.";
        case Kind::BadKey:
            return "The API key for " + providerName +
                   " contains a line break or another control character. Paste it again in "
                   "Settings \u2192 AI Provider.";
        case Kind::Http: {
            // Sixteen characters hold the longest 32-bit status with its sign (11), so the error
            // code can be dropped. std::to_chars writes no terminator, which is why the string is
            // built from the range up to `end`: status 404 gives "Provider error 404: " and then
            // the body.
            char digits[16];
            auto [end, ec] = std::to_chars(digits, digits + sizeof digits, status);
            (void)ec;
            return "Provider error " + std::string(digits, end) + ": " + body;
        }
        case Kind::Decoding:
            return "Could not read provider response: " + detail;
        case Kind::Refused:
            return detail;
    }
    // Reached only when `kind` holds a value outside the enumerators.
    return {};
}

}  // namespace qv
