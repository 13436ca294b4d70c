#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Providers/ToolSpec.h"

namespace qv {

// The fixed set of ten tools offered to the model with every request of a run, and the one-line
// labels that name a call in the activity list.
class ToolCatalog {
public:
    // The page tools share this prefix; the executor prepares the preview for any name carrying it.
    static constexpr std::string_view kPagePrefix = "browser_";

    static std::vector<ToolSpec> specs();
    static std::string summary(std::string_view name, std::string_view argumentsJSON);

    ToolCatalog() = delete;
};

}  // namespace qv
