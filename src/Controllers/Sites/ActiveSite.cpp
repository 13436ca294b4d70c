#include "Controllers/Sites/ActiveSite.h"

#include "Services/Settings/SettingsStore.h"

namespace qv {

void active_site::choose(SettingsStore& settings, const Uuid& id) {
    // The destination stays as it is: switching changes only which site the agent works on.
    settings.setActiveWorkspaceID(id);
}

}  // namespace qv
