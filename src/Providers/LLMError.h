#pragma once

#include <string>

namespace qv {

// A failure of a model backend, with the fixed text the user reads.
struct LLMError {
    enum class Kind {
        NoKey,
        BadKey,  // the key holds a control character, such as a pasted line break
        Http,
        Decoding,
        Refused,  // refused before sending; `detail` is the whole text the user reads
    };

    Kind kind = Kind::Decoding;
    std::string providerName;  // NoKey, BadKey
    int status = 0;            // Http
    std::string body;          // Http: the whole response body as UTF-8 text
    std::string detail;        // Decoding, Refused

    static LLMError noKey(std::string providerName);
    static LLMError badKey(std::string providerName);
    static LLMError http(int status, std::string body);
    static LLMError decoding(std::string message);
    static LLMError refused(std::string message);

    std::string message() const;

    bool operator==(const LLMError&) const = default;
};

}  // namespace qv
