#include "Services/Inspection/InspectorMessageHandler.h"

#include <glibmm/main.h>

#include <utility>

namespace qv {

InspectorMessageHandler::InspectorMessageHandler(std::shared_ptr<WebInspectorModel> model)
    : model_(std::move(model)) {}

void InspectorMessageHandler::didReceive(std::string_view name, std::string_view body) {
    if (name != kName) return;
    std::optional<Json> parsed = parseJson(body);
    if (!parsed || !parsed->is_object()) return;
    Json message = std::move(*parsed);
    // Sources of equal priority run in the order they were added, which keeps messages in order.
    Glib::signal_idle().connect_once(
        [model = model_, message = std::move(message)] { model->ingest(message); },
        Glib::PRIORITY_DEFAULT);
}

}  // namespace qv
