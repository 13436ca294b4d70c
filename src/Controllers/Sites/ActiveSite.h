#pragma once

#include "Platform/Core/Uuid.h"

namespace qv {

class SettingsStore;

// The one way a screen makes a site the active one: the sites screen, the top bar's project
// popover and the command palette all switch through here. (Cloud sync and the bridge apply a
// choice made elsewhere and write the store themselves.)
namespace active_site {

void choose(SettingsStore& settings, const Uuid& id);

}  // namespace active_site

}  // namespace qv
