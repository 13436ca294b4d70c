/*
 * Carries body bytes through the line splitter to handleLine(), which a subclass implements for
 * its protocol. Lines from feed() and finish() take the same path through feedLine(), and once the
 * reply has ended or failed further input is ignored.
 */
#include "Providers/LLMStreamReader.h"

#include "Platform/Core/Text.h"

namespace qv {

LLMStreamReader::LLMStreamReader(LLMStreamCallbacks callbacks) : callbacks_(std::move(callbacks)) {}

LLMStreamReader::~LLMStreamReader() = default;

void LLMStreamReader::feed(std::string_view bytes) {
    if (isFinished()) return;
    splitter_.feed(bytes, [this](std::string_view line) { feedLine(line); });
}

void LLMStreamReader::feedLine(std::string_view line) {
    // Checked again for each line because one chunk may hold several: if the first ends the reply,
    // the rest are dropped.
    if (isFinished()) return;
    handleLine(text::trimSpacesAndTabs(line));
}

void LLMStreamReader::finish() {
    if (isFinished()) return;
    splitter_.finish([this](std::string_view line) { feedLine(line); });
}

bool sseField(std::string_view line, std::string_view name, std::string_view& value) {
    // The length test comes first so that indexing the colon stays in range. For the name "data",
    // "data: x" gives "x" and "data:" gives an empty value, while "database: x" does not match.
    if (line.size() <= name.size() || !line.starts_with(name) || line[name.size()] != ':') {
        return false;
    }
    value = text::trimSpacesAndTabs(line.substr(name.size() + 1));
    return true;
}

JsonTape::Value LLMStreamReader::parseObject(std::string_view payload) {
    if (payload.empty() || payload.front() != '{' || !tape_.parse(payload)) return {};
    return tape_.root();
}

std::string LLMStreamReader::errorText(const JsonTape::Value& error) {
    if (auto text = error.string()) return *text;
    for (std::string_view key : {"message", "type", "status"}) {
        if (auto text = error.string(key)) return *text;
    }
    return std::string(error.raw());
}

}  // namespace qv
