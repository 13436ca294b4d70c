#pragma once

#include <string>

#include "Models/SiteWorkspace.h"

namespace qv {

// The text of the one system message that opens every model context. Built only when the engine
// resets its context, so it describes the site that was active at that moment.
class SystemPrompt {
public:
    // `site` is the active site, or null when no site is connected.
    static std::string build(const SiteWorkspace* site);

    SystemPrompt() = delete;
};

}  // namespace qv
