/*
 * Holds the state behind the agent screen: it owns the chat controller, makes preview controllers
 * on request and keeps the split between the two in the preferences. Changes to the stored layout
 * come back through the preferences' signal and are passed on to the view. Requests to show the
 * preview are heard only while the screen is reported as on screen.
 */
#include "Controllers/Chat/AgentScreenController.h"

#include <cmath>
#include <string>

#include "Controllers/Chat/ChatController.h"
#include "Platform/Core/Preferences.h"
#include "Services/Notifications/AppNotifications.h"

namespace qv {

std::shared_ptr<AgentScreenController> AgentScreenController::create(Dependencies dependencies) {
    std::shared_ptr<AgentScreenController> controller(
        new AgentScreenController(std::move(dependencies)));
    // Connecting needs weak_from_this, which is empty until a shared_ptr owns the object, so this
    // can't move into the constructor.
    controller->start();
    return controller;
}

AgentScreenController::AgentScreenController(Dependencies dependencies)
    : deps_(std::move(dependencies)) {
    chat_ = ChatController::create({.engine = deps_.engine,
                                    .settings = deps_.settings,
                                    .preferences = deps_.preferences,
                                    .hooks = deps_.hooks});
}

AgentScreenController::~AgentScreenController() {
    preferencesChanged_.disconnect();
    previewRequest_.disconnect();
}

void AgentScreenController::start() {
    if (!deps_.preferences) return;
    std::weak_ptr<AgentScreenController> weak = weak_from_this();
    preferencesChanged_ =
        deps_.preferences->signalChanged().connect([weak](const std::string& key) {
            std::shared_ptr<AgentScreenController> self = weak.lock();
            if (self && (key == kPreviewVisibleKey || key == kAgentWidthKey)) {
                self->storedLayout_.emit();
            }
        });
}

std::shared_ptr<PreviewController> AgentScreenController::makePreview() const {
    return deps_.makePreview ? deps_.makePreview() : nullptr;
}

bool AgentScreenController::remembers() const { return deps_.preferences != nullptr; }

bool AgentScreenController::storedPreviewVisible() const {
    if (!deps_.preferences) return true;
    return deps_.preferences->boolean(kPreviewVisibleKey).value_or(true);
}

double AgentScreenController::storedAgentWidth() const {
    // Zero stands for no stored width; a NaN or infinite number in the preferences gives the same.
    if (!deps_.preferences) return 0;
    const double stored = deps_.preferences->number(kAgentWidthKey).value_or(0);
    return std::isfinite(stored) ? stored : 0;
}

void AgentScreenController::rememberAgentWidth(double width) {
    if (deps_.preferences) deps_.preferences->setNumber(kAgentWidthKey, width);
}

void AgentScreenController::setOnScreen(bool onScreen) {
    // Dropping the old connection first keeps a repeated call with true from connecting twice,
    // which would handle one request two times.
    previewRequest_.disconnect();
    if (!onScreen || !deps_.notifications) return;
    std::weak_ptr<AgentScreenController> weak = weak_from_this();
    previewRequest_ = deps_.notifications->requestAgentPreview.connect([weak] {
        if (std::shared_ptr<AgentScreenController> self = weak.lock()) self->previewRequested();
    });
}

void AgentScreenController::previewRequested() {
    if (deps_.preferences) {
        // The stored switch tells every agent screen, this one through signalStoredLayout.
        deps_.preferences->setBoolean(kPreviewVisibleKey, true);
    } else {
        // Without preferences there is no change signal to carry the request, so it is emitted
        // directly.
        previewRequested_.emit();
    }
}

}  // namespace qv
