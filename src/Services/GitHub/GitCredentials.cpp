#include "Services/GitHub/GitCredentials.h"

#include <glib.h>

#include <regex>

namespace qv::git_credentials {

namespace {

std::string base64Credential(std::string_view token) {
    std::string plain = "x-access-token:";
    plain.append(token);
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(plain.data()), plain.size());
    std::string out = encoded;
    g_free(encoded);
    return out;
}

void replaceAll(std::string& text, std::string_view needle, std::string_view replacement) {
    if (needle.empty()) {
        return;
    }
    size_t pos = 0;
    while ((pos = text.find(needle, pos)) != std::string::npos) {
        text.replace(pos, needle.size(), replacement);
        pos += replacement.size();
    }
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
    static const std::regex kUrlCredential("x-access-token:[^@]+@");
    std::string out = std::regex_replace(std::string(text), kUrlCredential, "x-access-token:***@");
    replaceAll(out, base64Credential(token), "***");
    replaceAll(out, token, "***");
    return out;
}

}  // namespace qv::git_credentials
