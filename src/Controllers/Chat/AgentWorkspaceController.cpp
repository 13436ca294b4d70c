/*
 * Keeps the agent workspace's layout, the preview switch and the chat width, in the preferences,
 * and passes on the agent's requests for a preview. start() narrows the preferences' change signal
 * down to the two layout keys and emits it again as storedLayout_. A preview request is written to
 * the preferences when there are some, and goes out as previewRequested_ otherwise. The signal
 * handlers hold weak pointers, so no connection keeps the controller alive.
 */
#include "Controllers/Chat/AgentWorkspaceController.h"

#include <cmath>
#include <string>

#include "Controllers/Chat/ChatController.h"
#include "Controllers/Preview/PreviewController.h"
#include "Platform/Core/Preferences.h"
#include "Services/Notifications/AppNotifications.h"

namespace qv {

std::shared_ptr<AgentWorkspaceController> AgentWorkspaceController::create(ScreenContext context) {
    std::shared_ptr<AgentWorkspaceController> controller(
        new AgentWorkspaceController(std::move(context)));
    // Runs after construction because weak_from_this() stays empty until a shared_ptr owns the
    // object.
    controller->start();
    return controller;
}

AgentWorkspaceController::AgentWorkspaceController(ScreenContext context)
    : context_(std::move(context)) {
    chat_ = ChatController::create(context_.engine, context_.settings, context_.preferences);
}

AgentWorkspaceController::~AgentWorkspaceController() {
    preferencesChanged_.disconnect();
    previewRequest_.disconnect();
}

void AgentWorkspaceController::start() {
    if (!context_.preferences) return;
    std::weak_ptr<AgentWorkspaceController> weak = weak_from_this();
    preferencesChanged_ =
        context_.preferences->signalChanged().connect([weak](const std::string& key) {
            std::shared_ptr<AgentWorkspaceController> self = weak.lock();
            if (self && (key == kPreviewVisibleKey || key == kAgentWidthKey)) {
                self->storedLayout_.emit();
            }
        });
}

std::shared_ptr<PreviewController> AgentWorkspaceController::makePreview() const {
    return PreviewController::create(context_);
}

bool AgentWorkspaceController::remembers() const { return context_.preferences != nullptr; }

bool AgentWorkspaceController::storedPreviewVisible() const {
    if (!context_.preferences) return true;
    return context_.preferences->boolean(kPreviewVisibleKey).value_or(true);
}

double AgentWorkspaceController::storedAgentWidth() const {
    if (!context_.preferences) return 0;
    // NaN and infinity are turned into 0 here, on reading; rememberAgentWidth() stores the width
    // as given, so a negative number passes through both.
    const double stored = context_.preferences->number(kAgentWidthKey).value_or(0);
    return std::isfinite(stored) ? stored : 0;
}

void AgentWorkspaceController::rememberAgentWidth(double width) {
    if (context_.preferences) context_.preferences->setNumber(kAgentWidthKey, width);
}

void AgentWorkspaceController::setOnScreen(bool onScreen) {
    // Dropping the old connection first means repeated calls with true leave one connection, so a
    // request is handled once; with false this is all that happens.
    previewRequest_.disconnect();
    if (!onScreen || !context_.notifications) return;
    std::weak_ptr<AgentWorkspaceController> weak = weak_from_this();
    previewRequest_ = context_.notifications->requestAgentPreview.connect([weak] {
        if (std::shared_ptr<AgentWorkspaceController> self = weak.lock()) self->previewRequested();
    });
}

void AgentWorkspaceController::previewRequested() {
    if (context_.preferences) {
        // The stored switch tells every workspace, this one through signalStoredLayout.
        context_.preferences->setBoolean(kPreviewVisibleKey, true);
    } else {
        // With nowhere to store the switch, a listener has to show the preview itself.
        previewRequested_.emit();
    }
}

}  // namespace qv
