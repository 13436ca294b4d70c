/*
 * Routes a property change from the chat controller to the one handler set for it, so each part of
 * the pane fills in just the handlers it needs. The switch only picks a handler, and the call
 * happens in one place at the end, where unset handlers are skipped.
 */
#include "Controllers/Chat/ChatChanges.h"

namespace qv {

void ChatChanges::operator()(ChatController::Property property) const {
    const std::function<void()>* handler = nullptr;
    switch (property) {
        case ChatController::Property::Draft:
            handler = &draft;
            break;
        case ChatController::Property::Attachments:
            handler = &attachments;
            break;
        case ChatController::Property::AttachmentError:
            handler = &attachmentError;
            break;
        case ChatController::Property::Sendability:
            handler = &sendability;
            break;
        case ChatController::Property::ReviewingChange:
            handler = &reviewingChange;
            break;
        case ChatController::Property::ApprovingAll:
            handler = &approvingAll;
            break;
        case ChatController::Property::Transcript:
            handler = &transcript;
            break;
        case ChatController::Property::LiveAnswer:
            handler = &liveAnswer;
            break;
        case ChatController::Property::LiveToolEvents:
            handler = &liveToolEvents;
            break;
        case ChatController::Property::PendingChanges:
            handler = &pendingChanges;
            break;
        case ChatController::Property::RunState:
            handler = &runState;
            break;
        case ChatController::Property::Error:
            handler = &error;
            break;
        case ChatController::Property::ActiveSite:
            handler = &activeSite;
            break;
    }
    // The pointer is null for a value without a case, and the function is empty when the part does
    // not show that property; calling an empty std::function would throw std::bad_function_call.
    if (handler && *handler) (*handler)();
}

}  // namespace qv
