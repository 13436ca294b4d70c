/*
 * Passes typed memory text to the shared save routine under the site's id, or returns false when
 * there is no settings store.
 */
#include "Controllers/Sites/MemoryController.h"

#include "Controllers/Sites/MemoryEditing.h"

namespace qv {

MemoryController::MemoryController(Dependencies dependencies, SiteWorkspace site)
    : settings_(std::move(dependencies.settings)), site_(std::move(site)) {}

bool MemoryController::save(const std::string& memory) {
    return settings_ && memory_editing::save(*settings_, site_.id, memory);
}

}  // namespace qv
