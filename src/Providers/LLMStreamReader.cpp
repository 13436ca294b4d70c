#include "Providers/LLMStreamReader.h"

#include "Providers/JsonRead.h"

namespace qv {

namespace {

// Deeper documents are refused before parsing: writing or copying them back would recurse once
// per level.
constexpr int kMaxNesting = 200;

bool nestsTooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > kMaxNesting) return true;
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
    }
    return false;
}

}  // namespace

LLMStreamReader::LLMStreamReader(LLMStreamCallbacks callbacks) : callbacks_(std::move(callbacks)) {}

LLMStreamReader::~LLMStreamReader() = default;

void LLMStreamReader::feed(std::string_view bytes) {
    if (isFinished()) return;
    splitter_.feed(bytes, [this](std::string_view line) { feedLine(line); });
}

void LLMStreamReader::feedLine(std::string_view line) {
    if (isFinished()) return;
    handleLine(trimSpacesAndTabs(line));
}

void LLMStreamReader::finish() {
    if (isFinished()) return;
    splitter_.finish([this](std::string_view line) { feedLine(line); });
}

std::optional<nlohmann::ordered_json> LLMStreamReader::parseObject(std::string_view payload) {
    if (payload.empty() || payload.front() != '{' || nestsTooDeep(payload)) return std::nullopt;
    auto json = nlohmann::ordered_json::parse(payload.begin(), payload.end(), nullptr, false);
    if (!json.is_object()) return std::nullopt;
    return json;
}

std::string LLMStreamReader::errorText(const nlohmann::ordered_json& error) {
    if (error.is_string()) return error.get<std::string>();
    if (const std::string* message = jsonread::string(error, "message")) return *message;
    if (const std::string* type = jsonread::string(error, "type")) return *type;
    if (const std::string* status = jsonread::string(error, "status")) return *status;
    return error.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace qv
