#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Models/DeploymentType.h"
#include "Models/SharedText.h"
#include "Models/SiteProfile.h"
#include "Models/TechStack.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/Uuid.h"

namespace qv {

// One connected website. Identified by `id` in lists; equality compares every field.
struct SiteWorkspace {
    Uuid id = Uuid::generate();
    std::string name;
    std::string gitOwner;
    std::string gitRepo;
    std::string gitBranch = "main";
    // Absent means the default GitHub token serves the site.
    std::optional<Uuid> githubCredentialID;
    TechStack techStack = TechStack::VanillaHTML;
    DeploymentType deployment = DeploymentType::GithubPages;
    std::string defaultModel;
    // The agent's rules and memory for the site grow with use: shared by copies of the site.
    SharedText customRules;
    std::optional<SiteProfile> siteProfile;
    // "liveURL" holds the live site's address; "url" is the older key, read as a fallback.
    std::map<std::string, std::string> deploymentConfig;
    std::optional<std::string> accentHex;
    SharedText memory;

    bool operator==(const SiteWorkspace&) const = default;

    // The configured live address, trimmed; "" when there is none. A present "liveURL" wins
    // over "url" even when it is blank.
    std::string configuredLiveURL() const;

    // Turns a typed address into one a web view can load: trimmed, "https://" put in front
    // unless it starts with "http://" or "https://" (case-sensitive), and parsed as a URL.
    static std::optional<std::string> normalizedLiveURL(std::string_view typed);

    Json toJson() const;
    // Tolerant: every key falls back to its default on its own; fails only for a non-object.
    static std::optional<SiteWorkspace> fromJson(const Json& json);
};

}  // namespace qv
