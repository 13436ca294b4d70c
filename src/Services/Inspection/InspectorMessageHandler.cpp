#include "Services/Inspection/InspectorMessageHandler.h"

#include <glibmm/main.h>

#include <chrono>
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
    std::vector<Json> messages;
    bool scheduled = false;
    std::size_t sinceTrim = 0;
    TimeoutSource trim;

    static void drain(const std::shared_ptr<Queue>& queue) {
        // Moved out whole: the vector's room goes with it rather than staying at the size of
        // the largest burst.
        std::vector<Json> batch = std::move(queue->messages);
        queue->messages = {};
        queue->scheduled = false;
        for (const Json& message : batch) queue->model->ingest(message);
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
    std::optional<Json> parsed = parseJson(body);
    if (!parsed || !parsed->is_object()) return;
    queue_->messages.push_back(std::move(*parsed));
    if (queue_->scheduled) return;
    queue_->scheduled = true;
    // One source for everything that arrives before it runs: a page posting in a loop must not
    // cost a main-loop source per message.
    Glib::signal_idle().connect_once([queue = queue_] { Queue::drain(queue); },
                                     Glib::PRIORITY_DEFAULT);
}

std::size_t InspectorMessageHandler::queued() const { return queue_->messages.size(); }

std::size_t InspectorMessageHandler::queueCapacity() const { return queue_->messages.capacity(); }

}  // namespace qv
