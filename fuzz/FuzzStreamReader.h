/*
 * Replays one input through a stream reader twice, whole and in pieces, and aborts when the
 * recorded events, reply or failure flag differ. Each pass feeds the bytes, calls finish, and only
 * then takes the response and error.
 */
#pragma once

#include "Providers/LLMStreamReader.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace qv::fuzz {

struct Run {
    std::vector<std::string> events;
    LLMResponse response;
    bool failed = false;
};

template <class Reader>
Run read(std::string_view body, std::size_t piece) {
    Run run;
    // The prefixes keep the two string callbacks apart from each other and from the bare activity
    // numbers in one ordered list.
    LLMStreamCallbacks callbacks{
        [&run](LLMStreamActivity a) { run.events.push_back(std::to_string(static_cast<int>(a))); },
        [&run](const std::string& t) { run.events.push_back("t" + t); },
        [&run](const std::string& t) { run.events.push_back("r" + t); }};
    Reader reader(std::move(callbacks));
    for (std::size_t at = 0; at < body.size(); at += piece) reader.feed(body.substr(at, piece));
    reader.finish();
    run.response = reader.response();
    run.failed = reader.error().has_value();
    // Fresh ids are random: compare what the stream decided.
    for (auto& call : run.response.toolCalls) call.id = call.id.size() == 36 ? "" : call.id;
    return run;
}

// Any input: no crash, and the same events and reply however the bytes are chunked.
template <class Reader>
int checkReader(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // Gives 1 to 64, never a zero step that would loop forever: byte 130 gives 3.
    const std::size_t piece = 1 + data[0] % 64;
    const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The extra one keeps the step above zero for an empty body.
    Run whole = read<Reader>(body, body.size() + 1);
    Run split = read<Reader>(body, piece);
    if (whole.events != split.events || whole.response != split.response ||
        whole.failed != split.failed) {
        std::abort();
    }
    return 0;
}

}  // namespace qv::fuzz
