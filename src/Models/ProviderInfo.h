#pragma once

#include <string>
#include <vector>

namespace qv {

// One row of the provider catalogue, for display and for building backends.
struct ProviderInfo {
    std::string id;  // also the suffix of the provider's secret "apikey." + id
    std::string displayName;
    std::string icon;
    std::string keyLabel;
    std::string keySourceURL;  // empty when there is none
    std::vector<std::string> models;
    std::string defaultModel;
    bool supportsVision = false;

    bool operator==(const ProviderInfo&) const = default;
};

}  // namespace qv
