/*
 * Turns a site's settings into JSON and back, and prepares web addresses for loading. Reading is
 * lenient key by key, so a damaged field costs only itself, while writing leaves out the optional
 * fields that are unset. The two directions must agree on key names, since a mismatch would
 * silently load a default.
 */
#include "Models/SiteWorkspace.h"

#include <glib.h>

#include <utility>

#include "Platform/Core/Text.h"

namespace qv {

std::string SiteWorkspace::configuredLiveURL() const {
    auto it = deploymentConfig.find("liveURL");
    if (it == deploymentConfig.end()) {
        // The older key is consulted only when "liveURL" is missing from the map, not when its
        // value is blank.
        it = deploymentConfig.find("url");
    }
    if (it == deploymentConfig.end()) {
        return {};
    }
    return text::trim(it->second);
}

// Typing "example.com/a b" gets the prefix and is then refused for its inner space; blank input
// yields nullopt before a prefix could turn it into a bare scheme.
std::optional<std::string> SiteWorkspace::normalizedLiveURL(std::string_view typed) {
    std::string address = text::trim(typed);
    if (address.empty()) {
        return std::nullopt;
    }
    if (!address.starts_with("http://") && !address.starts_with("https://")) {
        address.insert(0, "https://");
    }
    // GLib's parser lets spaces and control characters through; a URL holds neither.
    for (unsigned char c : address) {
        // The loop variable is unsigned because a signed char would make UTF-8 bytes above 0x7F
        // negative, and they would wrongly count as control characters.
        if (c <= 0x20 || c == 0x7F) {
            return std::nullopt;
        }
    }
    // Anything that is not an http(s) URL got the prefix above, so only web addresses get out.
    if (!g_uri_is_valid(address.c_str(), G_URI_FLAGS_NONE, nullptr)) {
        return std::nullopt;
    }
    return address;
}

Json SiteWorkspace::toJson() const {
    Json json = Json::object();
    json["id"] = id.str();
    json["name"] = name;
    json["gitOwner"] = gitOwner;
    json["gitRepo"] = gitRepo;
    json["gitBranch"] = gitBranch;
    // An unset optional leaves its key out, which reads back as unset.
    if (githubCredentialID) {
        json["githubCredentialID"] = githubCredentialID->str();
    }
    json["techStack"] = rawValue(techStack);
    json["deployment"] = rawValue(deployment);
    json["defaultModel"] = defaultModel;
    json["customRules"] = customRules.str();
    if (siteProfile) {
        json["siteProfile"] = siteProfile->toJson();
    }
    Json config = Json::object();
    for (const auto& [key, value] : deploymentConfig) {
        config[key] = value;
    }
    json["deploymentConfig"] = std::move(config);
    if (accentHex) {
        json["accentHex"] = *accentHex;
    }
    json["memory"] = memory.str();
    return json;
}

namespace {

std::map<std::string, std::string> readConfig(const Json& site) {
    const Json* config = jsonMember(site, "deploymentConfig");
    std::map<std::string, std::string> result;
    if (config == nullptr || !config->is_object()) {
        return result;
    }
    // Returning an empty map on a bad value avoids handing out half a configuration.
    for (const auto& [key, value] : config->items()) {
        // The map is read whole: one value that is not a text empties it.
        if (!value.is_string()) {
            return {};
        }
        result[key] = value.get<std::string>();
    }
    return result;
}

}  // namespace

std::optional<SiteWorkspace> SiteWorkspace::fromJson(const Json& json) {
    if (!json.is_object()) {
        return std::nullopt;
    }
    SiteWorkspace site;
    // Without a usable id the site keeps the freshly generated one, so reading the same JSON twice
    // gives two different ids.
    if (auto value = jsonUuid(json, "id")) {
        site.id = *value;
    }
    site.name = jsonString(json, "name").value_or("");
    site.gitOwner = jsonString(json, "gitOwner").value_or("");
    site.gitRepo = jsonString(json, "gitRepo").value_or("");
    site.gitBranch = jsonString(json, "gitBranch").value_or("main");
    site.githubCredentialID = jsonUuid(json, "githubCredentialID");
    if (auto text = jsonString(json, "techStack")) {
        // Matching is exact, so "hugo" in lower case is unknown and becomes VanillaHTML, the same
        // value an absent key leaves.
        site.techStack = techStackFromRawValue(*text).value_or(TechStack::VanillaHTML);
    }
    if (auto text = jsonString(json, "deployment")) {
        site.deployment = deploymentTypeFromRawValue(*text).value_or(DeploymentType::GithubPages);
    }
    site.defaultModel = jsonString(json, "defaultModel").value_or("");
    site.customRules = jsonString(json, "customRules").value_or("");
    // The profile is read strictly: one bad key drops the whole profile, but the site still loads.
    if (const Json* profile = jsonMember(json, "siteProfile")) {
        site.siteProfile = SiteProfile::fromJson(*profile);
    }
    site.deploymentConfig = readConfig(json);
    site.accentHex = jsonString(json, "accentHex");
    site.memory = jsonString(json, "memory").value_or("");
    return site;
}

}  // namespace qv
