#pragma once

#include <optional>
#include <string>

#include "Platform/Core/Json.h"

namespace qv {

// Context about a site that the user approved for the agent's prompts.
struct SiteProfile {
    std::string brandVoice;
    std::string audience;
    std::string approvedTerminology;
    std::string designTokens;
    std::string accessibilityRequirements;
    std::string protectedRules;

    bool operator==(const SiteProfile&) const = default;

    // True when every field is blank.
    bool isEmpty() const;
    // One "- Label: value" line per non-blank field, values as stored, no final line feed.
    std::string promptContext() const;

    Json toJson() const;
    // Strict: all six keys must hold texts.
    static std::optional<SiteProfile> fromJson(const Json& json);
};

}  // namespace qv
