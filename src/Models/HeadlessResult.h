#pragma once

#include <optional>
#include <string>

#include "Platform/Core/Json.h"

namespace qv {

// What a run without the window hands back to the caller that asked for it.
struct HeadlessResult {
    bool ok = false;
    std::string reply;
    int committed = 0;
    int staged = 0;
    std::optional<std::string> error;

    bool operator==(const HeadlessResult&) const = default;
};

// {"ok","reply","committed","staged"} and "error" only when present.
void to_json(Json& j, const HeadlessResult& r);
// Strict: the four required keys must be there with their types; "error" is optional.
void from_json(const Json& j, HeadlessResult& r);

}  // namespace qv
