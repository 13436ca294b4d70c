#pragma once

#include <string>

#include "Platform/Core/Uuid.h"

namespace qv {

class SettingsStore;

namespace memory_editing {

// Stores the memory text exactly as typed on the site as it is stored now, leaving its other
// fields as they are (a sync may have changed them while the sheet was open). A site that has
// gone since changes nothing. True when a site was updated.
bool save(SettingsStore& store, const Uuid& site, std::string memory);

}  // namespace memory_editing

}  // namespace qv
