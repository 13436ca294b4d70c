#include "Services/GitHub/GitCredentials.h"

#include "Platform/Core/GObjectPtr.h"

#include <glib.h>

namespace qv::git_credentials {

namespace {

std::string base64Credential(std::string_view token) {
    std::string plain = "x-access-token:";
    plain.append(token);
    return gobj::takeString(
        g_base64_encode(reinterpret_cast<const guchar*>(plain.data()), plain.size()));
}

// Builds a new string rather than replacing in place: each in-place replace moves the whole tail,
// which makes many echoes cost the square of the text.
std::string replaceAll(std::string_view text, std::string_view needle,
                       std::string_view replacement) {
    if (needle.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    size_t pos = 0;
    while ((pos = text.find(needle, from)) != std::string_view::npos) {
        out.append(text.substr(from, pos - from));
        out.append(replacement);
        from = pos + needle.size();
    }
    out.append(text.substr(from));
    return out;
}

// "x-access-token:" up to the next "@" becomes "x-access-token:***@". One pass: a run with no "@"
// after it ends the search, so no stretch of the text is looked at twice. A run cut off by the end
// of the text is masked to its end, because a text cut short may have lost the "@".
std::string maskUrlCredentials(std::string_view text) {
    static constexpr std::string_view kUser = "x-access-token:";
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    size_t searchFrom = 0;
    while (true) {
        size_t user = text.find(kUser, searchFrom);
        if (user == std::string_view::npos) break;
        size_t secret = user + kUser.size();
        size_t at = text.find('@', secret);
        if (at == secret) {
            searchFrom = secret;
            continue;
        }
        out.append(text.substr(from, secret - from));
        if (at == std::string_view::npos) {
            if (secret < text.size()) out.append("***");
            from = text.size();
            break;
        }
        out.append("***");
        from = at;
        searchFrom = at + 1;
    }
    out.append(text.substr(from));
    return out;
}

}  // namespace

std::string authorizationHeader(std::string_view token) {
    return "Authorization: Basic " + base64Credential(token);
}

std::vector<std::pair<std::string, std::string>> environment(std::string_view token) {
    return {
        {"GIT_CONFIG_COUNT", "2"},
        {"GIT_CONFIG_KEY_0", "http.extraheader"},
        {"GIT_CONFIG_VALUE_0", authorizationHeader(token)},
        // An empty helper list keeps a stored credential or an askpass dialog out of the way.
        {"GIT_CONFIG_KEY_1", "credential.helper"},
        {"GIT_CONFIG_VALUE_1", ""},
        {"GIT_TERMINAL_PROMPT", "0"},
    };
}

std::string mask(std::string_view text, std::string_view token) {
    std::string out = maskUrlCredentials(text);
    if (token.empty()) return out;
    out = replaceAll(out, base64Credential(token), "***");
    return replaceAll(out, token, "***");
}

}  // namespace qv::git_credentials
