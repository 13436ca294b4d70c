#pragma once

#include <optional>
#include <string>

#include "Platform/Core/Json.h"
#include "Platform/Core/Uuid.h"

namespace qv {

// One stored GitHub account. Its token lives only in the secret store, under the key
// "github." followed by `id`; it is never part of this record.
struct GitHubCredential {
    Uuid id = Uuid::generate();
    std::string label;
    std::optional<std::string> login;

    bool operator==(const GitHubCredential&) const = default;

    // The login when known and not empty, else the label when not empty, else "GitHub account".
    std::string displayName() const;

    Json toJson() const;
    // Strict: "id" must be a UUID text and "label" a text; "login" may be missing or null.
    static std::optional<GitHubCredential> fromJson(const Json& json);
};

}  // namespace qv
