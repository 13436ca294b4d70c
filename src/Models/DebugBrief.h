#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Models/AgentTarget.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/Uuid.h"

namespace qv {

// A snapshot of what is wrong with the live site, handed to coding agents as markdown. Texts
// that came from the page or the agent are masked on the way out; the site's facts are not.
struct DebugBrief {
    struct Context {
        std::string siteName;
        std::string slug;
        std::string branch;
        std::string liveURL;
        std::optional<std::string> repoPath;
        std::string techStack;
        std::string deployment;

        bool operator==(const Context&) const = default;
    };

    struct Request {
        Uuid id;
        std::string method;
        std::string url;
        std::int64_t status = 0;

        bool operator==(const Request&) const = default;
    };

    struct Finding {
        Uuid id;
        std::string severity;  // "Critical", "Warning" or "Info"; other texts are carried as is
        std::string title;
        std::string detail;

        bool operator==(const Finding&) const = default;
    };

    Date generatedAt;
    std::string appVersion;
    Context context;
    std::vector<std::string> consoleErrors;
    std::vector<std::string> consoleWarnings;
    std::vector<Request> failedRequests;
    std::optional<std::int64_t> loadMs;
    std::optional<std::int64_t> domReadyMs;
    std::optional<std::int64_t> transferKB;
    std::vector<Finding> audit;
    std::vector<std::string> injection;
    std::optional<std::string> lastAgentError;
    std::int64_t stagedChanges = 0;

    bool operator==(const DebugBrief&) const = default;

    int healthScore() const;
    bool hasFindings() const;
    std::string markdown(const std::optional<std::string>& briefPath) const;
    std::string compactSummary() const;
    std::string prompt(AgentTarget target, const std::optional<std::string>& briefPath) const;

    // Strict: any missing or mistyped required key makes the whole brief unreadable.
    static std::optional<DebugBrief> fromJson(const Json& json);
};

void to_json(Json& json, const DebugBrief::Context& context);
void from_json(const Json& json, DebugBrief::Context& context);
void to_json(Json& json, const DebugBrief::Request& request);
void from_json(const Json& json, DebugBrief::Request& request);
void to_json(Json& json, const DebugBrief::Finding& finding);
void from_json(const Json& json, DebugBrief::Finding& finding);
void to_json(Json& json, const DebugBrief& brief);
void from_json(const Json& json, DebugBrief& brief);

}  // namespace qv
