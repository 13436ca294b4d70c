/*
 * Finds the stored site by id, changes the memory in a copy and hands the copy to the store.
 */
#include "Controllers/Sites/MemoryEditing.h"

#include <utility>

#include "Services/Settings/SettingsStore.h"
#include "Services/Settings/SettingsStoreOperations.h"

namespace qv::memory_editing {

bool save(SettingsStore& store, const Uuid& site, std::string memory) {
    for (const SiteWorkspace& stored : store.workspaces()) {
        if (stored.id != site) continue;
        SiteWorkspace updated = stored;
        updated.memory = std::move(memory);
        settings_store_operations::updateWorkspace(store, std::move(updated));
        // Returning here ends the loop before it can step through a list the update may have
        // changed.
        return true;
    }
    return false;
}

}  // namespace qv::memory_editing
