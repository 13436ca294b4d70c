#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Core/Json.h"
#include "Platform/Core/Task.h"
#include "Services/Bridge/BridgeHost.h"

namespace qv {

// Collects a connection's bytes into lines ended by a line feed. Bytes after a line stay for the
// next one, so a client may send its request in the same write as its AUTH line.
class BridgeLineReader {
public:
    static constexpr size_t kMaxLine = 65536;

    enum class Kind { NeedMore, Line, NoLine };
    struct Outcome {
        Kind kind = Kind::NeedMore;
        std::string line;
    };

    void push(std::string_view bytes) { buffer_.append(bytes); }
    // A line when one is buffered (carriage returns at its ends removed; invalid UTF-8 gives
    // NoLine); NoLine when more than kMaxLine bytes hold no line feed; else NeedMore.
    Outcome next();
    // At the end of input: the rest trimmed of white space, or NoLine when empty or not UTF-8.
    Outcome finish();

private:
    std::string buffer_;
};

namespace bridge {

inline constexpr std::string_view kAuthOk = "OK";
inline constexpr std::string_view kAuthRefused = "ERR unauthorized";

// "AUTH " (exactly) followed by the token, spaces and tabs around it ignored; compared in
// constant time.
bool checkAuthLine(std::string_view line, std::string_view token);

Json errorReply(std::string_view message);

// The request object, or nullopt for "bad request" (not JSON, not an object, no string "op").
std::optional<Json> parseRequest(std::string_view line);

// The reply to one request. A null or unready host answers "app not ready" whatever the op.
Task<Json> dispatch(std::shared_ptr<BridgeHost> host, Json request);

// One reply line: compact JSON without line feeds.
std::string replyLine(const Json& reply);

}  // namespace bridge

}  // namespace qv
