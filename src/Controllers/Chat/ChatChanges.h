#pragma once

#include <functional>

#include "Controllers/Chat/ChatController.h"

namespace qv {

// What one part of the chat pane does on each change its controller reports: a handler for each
// property that part shows, and none for the rest. The one switch over the properties is here,
// so a new property is weighed once rather than listed in every part.
struct ChatChanges {
    std::function<void()> draft;
    std::function<void()> attachments;
    std::function<void()> attachmentError;
    std::function<void()> sendability;
    std::function<void()> reviewingChange;
    std::function<void()> approvingAll;
    std::function<void()> transcript;
    std::function<void()> liveAnswer;
    std::function<void()> liveToolEvents;
    std::function<void()> pendingChanges;
    std::function<void()> runState;
    std::function<void()> error;
    std::function<void()> activeSite;

    void operator()(ChatController::Property property) const;
};

}  // namespace qv
