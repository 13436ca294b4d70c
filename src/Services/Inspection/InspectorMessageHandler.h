#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "Services/Inspection/WebInspectorModel.h"

namespace qv {

// Receives what pages post to the "qvInspector" handler. Each web view has its own handler; all
// of them feed the one store, which the handler keeps alive.
class InspectorMessageHandler {
public:
    static constexpr std::string_view kName = "qvInspector";
    // A burst at least this long hands its freed memory back to the system once it is over.
    static constexpr std::size_t kBurstToTrim = 10'000;

    explicit InspectorMessageHandler(std::shared_ptr<WebInspectorModel> model);

    const std::shared_ptr<WebInspectorModel>& model() const { return model_; }

    // Main thread. `body` is the posted value as JSON text. Messages are read and taken in by
    // the store later on the main loop, all that arrived meanwhile in one go and in arrival
    // order, never inside this call. An object whose strings are not Unicode (a lone surrogate)
    // is taken in with U+FFFD in their place; everything else that is not a JSON object posted
    // under kName is dropped.
    void didReceive(std::string_view name, std::string_view body);

    // Messages posted under kName and not yet taken in, and the room their queue holds: both
    // drop to nothing once they are taken in, so a flood leaves no queue behind.
    std::size_t queued() const;
    std::size_t queueCapacity() const;

private:
    struct Queue;

    std::shared_ptr<WebInspectorModel> model_;
    std::shared_ptr<Queue> queue_;
};

}  // namespace qv
