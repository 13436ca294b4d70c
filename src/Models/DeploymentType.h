#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace qv {

// How a site is hosted; the raw value is also the text shown for it.
enum class DeploymentType {
    CloudflarePages,
    Vercel,
    Netlify,
    GithubPages,
    SshFtp,
};

// Every case in the order used for choosing.
inline constexpr std::array kAllDeploymentTypes{
    DeploymentType::CloudflarePages, DeploymentType::Vercel, DeploymentType::Netlify,
    DeploymentType::GithubPages,     DeploymentType::SshFtp,
};

std::string_view rawValue(DeploymentType value);

// Matches the raw value exactly, case included.
std::optional<DeploymentType> deploymentTypeFromRawValue(std::string_view text);

}  // namespace qv
