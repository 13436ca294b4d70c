#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "Services/Inspection/WebInspectorModel.h"

namespace qv {

// Receives what pages post to the "qvInspector" handler. Each web view has its own handler; all
// of them feed the one store, which the handler keeps alive.
class InspectorMessageHandler {
public:
    static constexpr std::string_view kName = "qvInspector";
    // A burst at least this long, or this large, hands its freed memory back to the system once
    // it is over.
    static constexpr std::size_t kBurstToTrim = 10'000;
    static constexpr std::size_t kBurstBytesToTrim = 64 * 1024 * 1024;
    // One main-loop turn takes in at most this many messages, this many bytes of them, or this
    // long; the rest wait for the next turn, so a flood never holds up the window's frames.
    static constexpr std::size_t kBatchMessages = 1'000;
    static constexpr std::size_t kBatchBytes = 1024 * 1024;
    static constexpr std::int64_t kBatchMicroseconds = 8'000;
    // Messages waiting beyond what the store keeps are the oldest, which newer ones would push
    // out of it: they go unread (a console error or warning among them still counts).
    static constexpr std::size_t kMaxQueued =
        WebInspectorModel::kMaxConsoleLogs + WebInspectorModel::kMaxNetworkRequests;
    // The same by size: messages of a few hundred kilobytes each would otherwise wait by the
    // thousand. Each one dropped is counted in the store.
    static constexpr std::size_t kMaxQueuedBytes = 32 * 1024 * 1024;
    // A message longer than this is read at once into a record of bounded size, each string
    // keeping what the store would keep of it, and never waits whole in the queue.
    static constexpr std::size_t kLargeBody = 256 * 1024;
    static constexpr std::size_t kMaxStringBytes = WebInspectorModel::kMaxConsoleLineBytes + 8;

    explicit InspectorMessageHandler(std::shared_ptr<WebInspectorModel> model);

    const std::shared_ptr<WebInspectorModel>& model() const { return model_; }

    // Main thread. `body` is the posted value as JSON text. Messages are read and taken in by
    // the store later on the main loop, in arrival order and in bounded batches, never inside
    // this call. An object whose strings are not Unicode (a lone surrogate)
    // is taken in with U+FFFD in their place; everything else that is not a JSON object posted
    // under kName is dropped.
    void didReceive(std::string_view name, std::string_view body);

    // Messages posted under kName and not yet taken in, and the room their queue holds: both
    // drop to nothing once they are taken in, so a flood leaves no queue behind.
    std::size_t queued() const;
    std::size_t queueCapacity() const;
    // The bytes of the messages waiting.
    std::size_t queuedBytes() const;

private:
    struct Queue;

    std::shared_ptr<WebInspectorModel> model_;
    std::shared_ptr<Queue> queue_;
};

}  // namespace qv
