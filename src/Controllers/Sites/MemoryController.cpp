#include "Controllers/Sites/MemoryController.h"

#include "Controllers/Sites/MemoryEditing.h"

namespace qv {

MemoryController::MemoryController(std::shared_ptr<SettingsStore> settings, SiteWorkspace site)
    : settings_(std::move(settings)), site_(std::move(site)) {}

bool MemoryController::save(const std::string& memory) {
    return settings_ && MemoryEditing::save(*settings_, site_.id, memory);
}

}  // namespace qv
