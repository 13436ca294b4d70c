/*
 * Turns a captured snapshot of a site's trouble into a score, two text reports and JSON.
 * markdown() writes the long report and compactSummary() the short one; both collect lines, pass
 * captured texts through masked() and join the lines at the end, with healthScore() supplying the
 * figure in each. The JSON library finds the to_json() and from_json() functions by
 * argument-dependent lookup, so converting a brief also runs the converters of its context,
 * requests and findings. fromJson() is the entry that turns a failed read into nullopt.
 */
#include "Models/DebugBrief.h"

#include <algorithm>
#include <mutex>

#include "Platform/Core/SecretRedactor.h"

namespace qv {
namespace {

// Puts the separator between entries only, so an empty list gives an empty text, and {"a", "b"}
// with " | " gives "a | b".
std::string joined(const std::vector<std::string>& lines, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += separator;
        out += lines[i];
    }
    return out;
}

std::string masked(const std::string& text) { return SecretRedactor::redact(text); }

// A measured zero is kept apart from a missing value: 0 gives "0 ms", nullopt gives "n/a".
std::string orNotAvailable(const std::optional<std::int64_t>& value, std::string_view unit) {
    if (!value) return "n/a";
    return std::to_string(*value) + std::string(unit);
}

// The locale's date and time, as the user reads them elsewhere on the desktop.
std::string formatGenerated(const Date& date) { return formatLocal(date, "%x %X"); }

}  // namespace

// Counts findings by exact severity text, each comparison adding 0 or 1, and takes 20, 8 and 2
// points off 100. One critical, two warnings and three infos give 100 - 20 - 16 - 6 = 58; six
// criticals would give -20 and are held at 0. A finding with another severity leaves the score
// unchanged, as do console errors and failed requests.
int DebugBrief::healthScore() const {
    int critical = 0;
    int warning = 0;
    int info = 0;
    for (const Finding& finding : audit) {
        critical += finding.severity == "Critical";
        warning += finding.severity == "Warning";
        info += finding.severity == "Info";
    }
    return std::max(0, 100 - 20 * critical - 8 * warning - 2 * info);
}

// Console warnings alone do not count, nor do Info findings. A severity outside the known three
// does count here, although it costs nothing in healthScore().
bool DebugBrief::hasFindings() const {
    const bool seriousFinding = std::any_of(audit.begin(), audit.end(),
                                            [](const Finding& f) { return f.severity != "Info"; });
    return !consoleErrors.empty() || !failedRequests.empty() || seriousFinding ||
           !injection.empty();
}

// An empty entry in the list becomes a blank line once joined, which sets headings apart, and the
// text ends without a newline. The sections for errors, warnings, requests, performance and audit
// appear even without data, with a placeholder, so a reader can tell that nothing was captured.
std::string DebugBrief::markdown(const std::optional<std::string>& briefPath) const {
    std::vector<std::string> lines;
    lines.push_back("# Quorvane — Debug Brief");
    lines.push_back("");
    lines.push_back("- Generated: " + formatGenerated(generatedAt));
    lines.push_back("- App version: " + appVersion);
    lines.push_back("- Health score: " + std::to_string(healthScore()) + "/100");
    lines.push_back("- Site: " + context.siteName + " (`" + context.slug + "` @ `" +
                    context.branch + "`)");
    lines.push_back("- Stack: " + context.techStack + " · Deploy: " + context.deployment);
    if (!context.liveURL.empty()) lines.push_back("- Live URL: " + context.liveURL);
    if (context.repoPath) lines.push_back("- Local repo path: `" + *context.repoPath + "`");
    if (stagedChanges > 0) {
        lines.push_back("- Staged (uncommitted) changes: " + std::to_string(stagedChanges));
    }
    if (lastAgentError) lines.push_back("- Last agent error: " + masked(*lastAgentError));

    lines.push_back("");
    lines.push_back("## Console errors (" + std::to_string(consoleErrors.size()) + ")");
    for (const std::string& error : consoleErrors) lines.push_back("- " + masked(error));
    if (consoleErrors.empty()) lines.push_back("_None captured._");

    lines.push_back("");
    lines.push_back("## Console warnings (" + std::to_string(consoleWarnings.size()) + ")");
    // At most 20 warnings are listed, while the heading above keeps the full count: with 35
    // captured it says 35 and 20 lines follow.
    for (size_t i = 0; i < consoleWarnings.size() && i < 20; ++i) {
        lines.push_back("- " + masked(consoleWarnings[i]));
    }
    if (consoleWarnings.empty()) lines.push_back("_None captured._");

    lines.push_back("");
    lines.push_back("## Failed network requests (" + std::to_string(failedRequests.size()) + ")");
    for (const Request& request : failedRequests) {
        lines.push_back("- " + request.method + " " + masked(request.url) + " → " +
                        std::to_string(request.status));
    }
    if (failedRequests.empty()) lines.push_back("_None captured._");

    lines.push_back("");
    lines.push_back("## Performance");
    lines.push_back("- Load: " + orNotAvailable(loadMs, " ms"));
    lines.push_back("- DOM ready: " + orNotAvailable(domReadyMs, " ms"));
    lines.push_back("- Transferred: " + orNotAvailable(transferKB, " KB"));

    lines.push_back("");
    lines.push_back("## Audit (" + std::to_string(audit.size()) + ")");
    for (const Finding& finding : audit) {
        lines.push_back("- [" + finding.severity + "] " + masked(finding.title) + ": " +
                        masked(finding.detail));
    }
    if (audit.empty()) lines.push_back("_No audit run._");

    // Unlike the sections above, this one is dropped together with its heading when there is
    // nothing to report.
    if (!injection.empty()) {
        lines.push_back("");
        lines.push_back("## Prompt-injection findings (" + std::to_string(injection.size()) + ")");
        for (const std::string& finding : injection) lines.push_back("- " + masked(finding));
    }

    if (briefPath) {
        lines.push_back("");
        lines.push_back("---");
        lines.push_back("_This brief was saved to `" + *briefPath + "`._");
    }
    return joined(lines, "\n");
}

// Unlike markdown(), this leaves out what is empty instead of writing a placeholder, and puts
// errors, requests and audit findings on one line each, with at most eight entries parted by " |
// ". Only the line with site and health is always there. Console warnings are not mentioned.
// prompt() ends its text with this summary for every target.
std::string DebugBrief::compactSummary() const {
    std::vector<std::string> lines;
    lines.push_back("Site " + context.siteName + " (" + context.slug + "@" + context.branch +
                    "), health " + std::to_string(healthScore()) + "/100.");
    if (context.repoPath) lines.push_back("Repo on disk: " + *context.repoPath);
    if (!context.liveURL.empty()) lines.push_back("Live: " + context.liveURL);
    if (!consoleErrors.empty()) {
        std::vector<std::string> first;
        for (size_t i = 0; i < consoleErrors.size() && i < 8; ++i) {
            first.push_back(masked(consoleErrors[i]));
        }
        lines.push_back("Console errors: " + joined(first, " | "));
    }
    if (!failedRequests.empty()) {
        std::vector<std::string> first;
        for (size_t i = 0; i < failedRequests.size() && i < 8; ++i) {
            const Request& request = failedRequests[i];
            first.push_back(request.method + " " + masked(request.url) + " (" +
                            std::to_string(request.status) + ")");
        }
        lines.push_back("Failed requests: " + joined(first, " | "));
    }
    std::vector<std::string> serious;
    for (const Finding& finding : audit) {
        // Info is skipped before the limit is tested, so infos do not use up the eight places: ten
        // infos followed by three warnings still list all three.
        if (finding.severity == "Info") continue;
        if (serious.size() == 8) break;
        serious.push_back("[" + finding.severity + "] " + masked(finding.title));
    }
    if (!serious.empty()) lines.push_back("Audit: " + joined(serious, " | "));
    if (loadMs) lines.push_back("Load " + std::to_string(*loadMs) + "ms.");
    if (!injection.empty()) {
        lines.push_back("Injection flags: " + std::to_string(injection.size()) + ".");
    }
    if (lastAgentError) lines.push_back("Last agent error: " + masked(*lastAgentError));
    return joined(lines, "\n");
}

void to_json(Json& json, const DebugBrief::Context& context) {
    json = Json::object();
    json["siteName"] = context.siteName;
    json["slug"] = context.slug;
    json["branch"] = context.branch;
    json["liveURL"] = context.liveURL;
    // An absent path leaves the key out rather than writing null; from_json() below accepts both.
    if (context.repoPath) json["repoPath"] = *context.repoPath;
    json["techStack"] = context.techStack;
    json["deployment"] = context.deployment;
}

// at() throws when a key is missing and get() when the type does not fit; DebugBrief::fromJson()
// relies on this to refuse the whole brief.
void from_json(const Json& json, DebugBrief::Context& context) {
    context.siteName = json.at("siteName").get<std::string>();
    context.slug = json.at("slug").get<std::string>();
    context.branch = json.at("branch").get<std::string>();
    context.liveURL = json.at("liveURL").get<std::string>();
    context.repoPath.reset();
    if (const auto it = json.find("repoPath"); it != json.end() && !it->is_null()) {
        context.repoPath = it->get<std::string>();
    }
    context.techStack = json.at("techStack").get<std::string>();
    context.deployment = json.at("deployment").get<std::string>();
}

void to_json(Json& json, const DebugBrief::Request& request) {
    json = Json::object();
    json["id"] = request.id;
    json["method"] = request.method;
    json["url"] = request.url;
    json["status"] = request.status;
}

void from_json(const Json& json, DebugBrief::Request& request) {
    request.id = json.at("id").get<Uuid>();
    request.method = json.at("method").get<std::string>();
    request.url = json.at("url").get<std::string>();
    request.status = json.at("status").get<std::int64_t>();
}

void to_json(Json& json, const DebugBrief::Finding& finding) {
    json = Json::object();
    json["id"] = finding.id;
    json["severity"] = finding.severity;
    json["title"] = finding.title;
    json["detail"] = finding.detail;
}

void from_json(const Json& json, DebugBrief::Finding& finding) {
    finding.id = json.at("id").get<Uuid>();
    finding.severity = json.at("severity").get<std::string>();
    finding.title = json.at("title").get<std::string>();
    finding.detail = json.at("detail").get<std::string>();
}

namespace {

void putOptional(Json& json, const char* key, const std::optional<std::int64_t>& value) {
    if (value) json[key] = *value;
}

// Counterpart of putOptional(): a missing key and null both give nullopt, but a value of a wrong
// type, such as text, throws and makes the brief unreadable.
std::optional<std::int64_t> getOptional(const Json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) return std::nullopt;
    return it->get<std::int64_t>();
}

}  // namespace

// get() fills a new brief through from_json(), so a failure halfway never hands out a partly read
// one. The handler catches the JSON library's exceptions only; another kind passes through to the
// caller.
std::optional<DebugBrief> DebugBrief::fromJson(const Json& json) {
    try {
        return json.get<DebugBrief>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// Texts go in as they are held; masking takes place in markdown() and compactSummary().
void to_json(Json& json, const DebugBrief& brief) {
    json = Json::object();
    json["generatedAt"] = dateToJson(brief.generatedAt);
    json["appVersion"] = brief.appVersion;
    json["context"] = brief.context;
    json["consoleErrors"] = brief.consoleErrors;
    json["consoleWarnings"] = brief.consoleWarnings;
    json["failedRequests"] = brief.failedRequests;
    putOptional(json, "loadMs", brief.loadMs);
    putOptional(json, "domReadyMs", brief.domReadyMs);
    putOptional(json, "transferKB", brief.transferKB);
    json["audit"] = brief.audit;
    json["injection"] = brief.injection;
    if (brief.lastAgentError) json["lastAgentError"] = *brief.lastAgentError;
    json["stagedChanges"] = brief.stagedChanges;
}

// Sets every field, clearing the optional ones first or assigning nullopt, so a reused brief keeps
// nothing of its former contents once this returns normally. A throw partway leaves the fields
// read so far changed.
void from_json(const Json& json, DebugBrief& brief) {
    brief.generatedAt = dateFromJson(json.at("generatedAt"));
    brief.appVersion = json.at("appVersion").get<std::string>();
    brief.context = json.at("context").get<DebugBrief::Context>();
    brief.consoleErrors = json.at("consoleErrors").get<std::vector<std::string>>();
    brief.consoleWarnings = json.at("consoleWarnings").get<std::vector<std::string>>();
    brief.failedRequests = json.at("failedRequests").get<std::vector<DebugBrief::Request>>();
    brief.loadMs = getOptional(json, "loadMs");
    brief.domReadyMs = getOptional(json, "domReadyMs");
    brief.transferKB = getOptional(json, "transferKB");
    brief.audit = json.at("audit").get<std::vector<DebugBrief::Finding>>();
    brief.injection = json.at("injection").get<std::vector<std::string>>();
    brief.lastAgentError.reset();
    if (const auto it = json.find("lastAgentError"); it != json.end() && !it->is_null()) {
        brief.lastAgentError = it->get<std::string>();
    }
    brief.stagedChanges = json.at("stagedChanges").get<std::int64_t>();
}

}  // namespace qv
