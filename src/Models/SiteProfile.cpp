/*
 * One table, kEntries, ties each profile field to its JSON key and its prompt label, and the four
 * methods walk it. A field without a row would be missed by the emptiness test, the prompt and
 * both JSON directions. The order of the rows is the order of the prompt lines.
 */
#include "Models/SiteProfile.h"

#include <array>
#include <string_view>
#include <utility>

#include "Platform/Core/Text.h"

namespace qv {

namespace {

using Field = std::string SiteProfile::*;

struct Entry {
    std::string_view key;
    std::string_view label;
    Field field;
};

constexpr std::array<Entry, 6> kEntries{{
    {"brandVoice", "Brand voice", &SiteProfile::brandVoice},
    {"audience", "Audience", &SiteProfile::audience},
    {"approvedTerminology", "Approved terminology", &SiteProfile::approvedTerminology},
    {"designTokens", "Design tokens", &SiteProfile::designTokens},
    {"accessibilityRequirements", "Accessibility requirements",
     &SiteProfile::accessibilityRequirements},
    {"protectedRules", "Never change without explicit approval", &SiteProfile::protectedRules},
}};

}  // namespace

bool SiteProfile::isEmpty() const {
    for (const Entry& entry : kEntries) {
        // Blank text counts as empty here and in promptContext, so this returns true exactly when
        // the prompt text would be empty.
        if (!text::trim(this->*entry.field).empty()) {
            return false;
        }
    }
    return true;
}

std::string SiteProfile::promptContext() const {
    std::string out;
    for (const Entry& entry : kEntries) {
        const std::string& value = this->*entry.field;
        if (text::trim(value).empty()) {
            continue;
        }
        // The break goes before each line but the first, so skipped fields leave no gap: with only
        // audience and design tokens filled, the result is two lines with one break between them.
        if (!out.empty()) {
            out += '\n';
        }
        out += "- ";
        out += entry.label;
        out += ": ";
        out += value;
    }
    return out;
}

Json SiteProfile::toJson() const {
    Json json = Json::object();
    for (const Entry& entry : kEntries) {
        // Empty fields are written too, because fromJson needs each key.
        json[std::string(entry.key)] = this->*entry.field;
    }
    return json;
}

std::optional<SiteProfile> SiteProfile::fromJson(const Json& json) {
    if (!json.is_object()) {
        return std::nullopt;
    }
    SiteProfile profile;
    for (const Entry& entry : kEntries) {
        std::optional<std::string> value = jsonString(json, entry.key);
        // One missing or non-text key rejects the whole profile, so a new row in the table also
        // makes JSON saved without its key unreadable.
        if (!value) {
            return std::nullopt;
        }
        profile.*entry.field = std::move(*value);
    }
    return profile;
}

}  // namespace qv
