#pragma once

#include <memory>
#include <string>

#include "Models/SiteWorkspace.h"

namespace qv {

class SettingsStore;

// The memory sheet's work for one site: the text it starts from and saving what was typed.
class MemoryController {
public:
    struct Dependencies {
        // Where the site's memory is saved; none saves nothing.
        std::shared_ptr<SettingsStore> settings;
    };

    MemoryController(Dependencies dependencies, SiteWorkspace site);

    // The site as the card showed it; the editor starts from its memory.
    const SiteWorkspace& site() const { return site_; }
    // Stores the text as typed on the site as stored now; a site gone since changes nothing.
    // True when a site was updated.
    bool save(const std::string& memory);

private:
    std::shared_ptr<SettingsStore> settings_;
    SiteWorkspace site_;
};

}  // namespace qv
