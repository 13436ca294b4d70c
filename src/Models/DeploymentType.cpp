/*
 * Maps hosting kinds to their shown names and back. The lookup runs over kAllDeploymentTypes and
 * compares with rawValue(), so changing a name also changes which text is recognised; "Github
 * Pages" does not match "GitHub Pages".
 */
#include "Models/DeploymentType.h"

namespace qv {

std::string_view rawValue(DeploymentType value) {
    switch (value) {
        case DeploymentType::CloudflarePages:
            return "Cloudflare Pages";
        case DeploymentType::Vercel:
            return "Vercel";
        case DeploymentType::Netlify:
            return "Netlify";
        case DeploymentType::GithubPages:
            return "GitHub Pages";
        case DeploymentType::SshFtp:
            return "SSH/SFTP";
    }
    return {};
}

std::optional<DeploymentType> deploymentTypeFromRawValue(std::string_view text) {
    for (DeploymentType value : kAllDeploymentTypes) {
        if (rawValue(value) == text) {
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace qv
