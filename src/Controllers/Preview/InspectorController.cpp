#include "Controllers/Preview/InspectorController.h"

#include <utility>

namespace qv {

InspectorController::InspectorController(std::shared_ptr<WebInspectorModel> records)
    : records_(std::move(records)) {}

}  // namespace qv
