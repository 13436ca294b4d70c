/*
 * Picks the name to show for a stored account and converts the account to and from JSON, leaving
 * the login key out when there is none.
 */
#include "Models/GitHubCredential.h"

namespace qv {

std::string GitHubCredential::displayName() const {
    if (login && !login->empty()) {
        return *login;
    }
    if (!label.empty()) {
        return label;
    }
    return "GitHub account";
}

Json GitHubCredential::toJson() const {
    Json json = Json::object();
    json["id"] = id.str();
    json["label"] = label;
    if (login) {
        json["login"] = *login;
    }
    return json;
}

std::optional<GitHubCredential> GitHubCredential::fromJson(const Json& json) {
    auto id = jsonUuid(json, "id");
    auto label = jsonString(json, "label");
    if (!id || !label) {
        return std::nullopt;
    }
    GitHubCredential account{*id, std::move(*label), std::nullopt};
    // A login that is present but cannot be read as text refuses the whole record rather than
    // being dropped.
    if (jsonIsPresent(json, "login")) {
        account.login = jsonString(json, "login");
        if (!account.login) {
            return std::nullopt;
        }
    }
    return account;
}

}  // namespace qv
