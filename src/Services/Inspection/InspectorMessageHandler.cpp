#include "Services/Inspection/InspectorMessageHandler.h"

#include <glibmm/main.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Core/Async.h"
#include "Platform/Core/HeapTrim.h"

namespace qv {

namespace {

// Quiet for this long, a burst is over.
constexpr auto kBurstOver = std::chrono::seconds(1);

}  // namespace

// Shared with the main-loop source that drains it, which may run after the handler is gone.
struct InspectorMessageHandler::Queue {
    std::shared_ptr<WebInspectorModel> model;
    // The posted texts as they came: a burst waits here at a fraction of the size it takes once
    // parsed.
    std::vector<std::string> bodies;
    bool scheduled = false;
    std::size_t sinceTrim = 0;
    TimeoutSource trim;

    static void drain(const std::shared_ptr<Queue>& queue) {
        // Moved out whole: the vector's room goes with it rather than staying at the size of
        // the largest burst.
        std::vector<std::string> batch = std::move(queue->bodies);
        queue->bodies = {};
        queue->scheduled = false;
        for (const std::string& body : batch) {
            std::optional<Json> parsed = parseJson(body);
            if (parsed && parsed->is_object()) queue->model->ingest(*parsed);
        }
        queue->sinceTrim += batch.size();
        batch = {};
        if (queue->sinceTrim < kBurstToTrim) return;
        std::weak_ptr<Queue> weak = queue;
        queue->trim = TimeoutSource(
            std::chrono::duration_cast<std::chrono::milliseconds>(kBurstOver), [weak] {
                if (auto self = weak.lock()) self->sinceTrim = 0;
                releaseFreeHeap();
            });
    }
};

InspectorMessageHandler::InspectorMessageHandler(std::shared_ptr<WebInspectorModel> model)
    : model_(std::move(model)), queue_(std::make_shared<Queue>()) {
    queue_->model = model_;
}

void InspectorMessageHandler::didReceive(std::string_view name, std::string_view body) {
    if (name != kName) return;
    queue_->bodies.emplace_back(body);
    if (queue_->scheduled) return;
    queue_->scheduled = true;
    // One source for everything that arrives before it runs: a page posting in a loop must not
    // cost a main-loop source per message.
    Glib::signal_idle().connect_once([queue = queue_] { Queue::drain(queue); },
                                     Glib::PRIORITY_DEFAULT);
}

std::size_t InspectorMessageHandler::queued() const { return queue_->bodies.size(); }

std::size_t InspectorMessageHandler::queueCapacity() const { return queue_->bodies.capacity(); }

}  // namespace qv
