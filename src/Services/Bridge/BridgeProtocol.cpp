/*
 * Turns the bridge's bytes into lines, lines into requests and requests into JSON replies. The
 * reader hands out one line per call from its buffer. A request must pass parseRequest before
 * dispatch, which relies on its "op" being a string. Dispatch calls the host for everything but a
 * ping, and replyLine puts the answer on a single line.
 */
#include "Services/Bridge/BridgeProtocol.h"

#include <array>

#include "Platform/Core/Text.h"

namespace qv {

namespace {

// Strips every CR at both ends but keeps inner ones: "\rping\r\r" becomes "ping".
std::string stripCarriageReturns(std::string_view s) {
    while (!s.empty() && s.front() == '\r') s.remove_prefix(1);
    while (!s.empty() && s.back() == '\r') s.remove_suffix(1);
    return std::string(s);
}

}  // namespace

BridgeLineReader::Outcome BridgeLineReader::next() {
    size_t lf = buffer_.find('\n');
    if (lf == std::string::npos) {
        // Without a line end the buffer could grow without bound, so past the limit its content is
        // dropped.
        if (buffer_.size() > kMaxLine) {
            buffer_.clear();
            return {Kind::NoLine, {}};
        }
        return {Kind::NeedMore, {}};
    }
    // Copied out before the erase below, which would invalidate a view into the buffer.
    std::string line = stripCarriageReturns(std::string_view(buffer_).substr(0, lf));
    buffer_.erase(0, lf + 1);
    // The bad line has already left the buffer, so the next call starts at the line after it.
    if (!text::isValidUtf8(line)) return {Kind::NoLine, {}};
    return {Kind::Line, std::move(line)};
}

BridgeLineReader::Outcome BridgeLineReader::finish() {
    std::string rest = std::move(buffer_);
    // A moved-from string has no specified content, so it is emptied explicitly.
    buffer_.clear();
    if (rest.empty() || !text::isValidUtf8(rest)) return {Kind::NoLine, {}};
    return {Kind::Line, text::trim(rest)};
}

namespace bridge {

namespace {

// Takes the same time for every candidate of a given length, so timing reveals no prefix.
bool constantTimeEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        // A difference in any byte stays in the result: 'a' against 'b' leaves 0x03, and later
        // equal bytes cannot clear it.
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return diff == 0;
}

constexpr std::array<std::string_view, 7> kAgentTargets = {
    "inApp", "codex", "claude", "cursor", "opencode", "vscode", "clipboard"};

Json siteJson(const BridgeSite& site) {
    Json j = Json::object();
    j["name"] = site.name;
    j["slug"] = site.owner + "/" + site.repo;
    j["branch"] = site.branch;
    j["techStack"] = site.techStack;
    j["deployment"] = site.deployment;
    j["active"] = site.active;
    return j;
}

}  // namespace

bool checkAuthLine(std::string_view line, std::string_view token) {
    constexpr std::string_view kPrefix = "AUTH ";
    // An empty token must fail here, or a bare "AUTH " would match it. The prefix test also
    // ensures the line is long enough for the cut below.
    if (token.empty() || line.substr(0, kPrefix.size()) != kPrefix) return false;
    return constantTimeEquals(text::trimSpacesAndTabs(line.substr(kPrefix.size())), token);
}

Json errorReply(std::string_view message) {
    Json j = Json::object();
    j["ok"] = false;
    j["error"] = std::string(message);
    return j;
}

// Only an object with a string "op" passes; the other fields are left for dispatch to check.
std::optional<Json> parseRequest(std::string_view line) {
    auto parsed = parseJson(line);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    auto op = parsed->find("op");
    if (op == parsed->end() || !op->is_string()) return std::nullopt;
    return parsed;
}

Task<Json> dispatch(std::shared_ptr<BridgeHost> host, Json request) {
    // Held by shared pointer, the host outlives the waits below.
    if (!host || !host->ready()) co_return errorReply("app not ready");
    const std::string op = request.at("op").get<std::string>();

    if (op == "ping") {
        Json reply = Json::object();
        reply["ok"] = true;
        co_return reply;
    }

    if (op == "sites") {
        Json list = Json::array();
        for (const auto& site : host->sites()) list.push_back(siteJson(site));
        Json reply = Json::object();
        reply["ok"] = true;
        reply["sites"] = std::move(list);
        co_return reply;
    }

    if (op == "use") {
        auto site = jsonString(request, "site");
        auto prompt = jsonString(request, "prompt");
        if (!site || !prompt) co_return errorReply("use requires site and prompt");
        const std::string wanted = text::toLower(*site);
        auto sites = host->sites();
        std::optional<size_t> match;
        // The first match wins, by name or slug and ignoring case: "Octo/Blog" finds owner "octo"
        // with repo "blog".
        for (size_t i = 0; i < sites.size() && !match; ++i) {
            if (text::toLower(sites[i].name) == wanted ||
                text::toLower(sites[i].owner + "/" + sites[i].repo) == wanted) {
                match = i;
            }
        }
        if (!match) co_return errorReply("no site named " + *site);
        // Site and model are set before the run and stay set whatever its result.
        host->activateSite(*match);
        if (auto model = jsonString(request, "model")) host->setModel(*model);
        bool approve = jsonBool(request, "approve").value_or(false);
        Task<HeadlessResult> run = host->runHeadless(*prompt, approve);
        HeadlessResult result = co_await run;
        co_return Json(result);
    }

    if (op == "debug") {
        std::string target = "codex";
        if (auto wanted = jsonString(request, "for")) {
            // The match is exact, so "Claude" is not found and the target stays "codex".
            for (auto t : kAgentTargets) {
                if (*wanted == t) target = std::string(t);
            }
        }
        Task<Result<BridgeDebugReply, std::string>> write = host->debug(target);
        auto brief = co_await write;
        if (!brief) co_return errorReply(brief.error());
        Json reply = Json::object();
        reply["ok"] = true;
        reply["briefPath"] = brief->briefPath;
        reply["prompt"] = brief->prompt;
        reply["markdown"] = brief->markdown;
        co_return reply;
    }

    co_return errorReply("unknown op " + op);
}

std::string replyLine(const Json& reply) {
    std::string line = dumpJson(reply);
    // JSON escapes line breaks inside strings, so a raw one can only be layout, and a space there
    // leaves the value unchanged.
    for (auto& c : line) {
        if (c == '\n') c = ' ';
    }
    return line;
}

}  // namespace bridge

}  // namespace qv
