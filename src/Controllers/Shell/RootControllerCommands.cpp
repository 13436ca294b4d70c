#include "Controllers/Shell/RootController.h"

#include "Controllers/Sites/OpenInVSCode.h"
#include "Engine/AgentEngine.h"
#include "Platform/Core/Preferences.h"
#include "Services/Notifications/AppNotifications.h"
#include "Services/Settings/SettingsStore.h"

namespace qv {

void RootController::request(Sheet sheet) {
    AppNotifications* hub = context_.notifications;
    if (!hub) return;
    switch (sheet) {
        case Sheet::DebugBrief:
            hub->requestDebug.emit();
            break;
        case Sheet::Conversations:
            hub->requestConversations.emit();
            break;
        case Sheet::Palette:
            hub->requestPalette.emit();
            break;
    }
}

void RootController::requestOpenInVSCode() {
    if (context_.notifications) context_.notifications->openInVSCode.emit();
}

void RootController::sendBriefToAgent(std::string prompt) {
    if (context_.engine) context_.engine->setPrefilledPrompt(std::move(prompt));
    setDestination(Destination::Agent);
}

void RootController::openActiveSiteInVSCode() {
    if (!context_.settings) return;
    OpenInVSCode::openActiveSite(
        OpenInVSCode::Dependencies::standard(context_.settings),
        [weak = std::weak_ptr<RootController*>(self_)](const std::string& status) {
            auto self = weak.lock();
            if (!self) return;
            // The local copy may take a while: its notice stays until the outcome replaces it.
            (*self)->toast_.emit(status, status != OpenInVSCode::kPreparing);
        });
}

void RootController::primaryAction() {
    if (!context_.engine) return;
    if (isBusy(context_.engine->state())) {
        context_.engine->cancelGeneration();
        return;
    }
    newChatInAgent();
}

void RootController::newChatInAgent() {
    newChat([context = context_] {
        if (context.engine) context.engine->newChat();
        context.navigate(Destination::Agent);
    });
}

void RootController::newChatHere() {
    newChat([engine = context_.engine] {
        if (engine) engine->newChat();
    });
}

bool RootController::showsPreview() const {
    return context_.preferences ? context_.preferences->boolean(kPreviewKey).value_or(true) : true;
}

void RootController::setShowsPreview(bool value) {
    if (value == showsPreview()) return;
    if (context_.preferences) context_.preferences->setBoolean(kPreviewKey, value);
}

std::vector<CommandPaletteModel::Action> RootController::paletteActions() const {
    return context_.settings ? CommandPaletteModel::actionsFor(*context_.settings)
                             : CommandPaletteModel::actionsFor({}, std::nullopt);
}

}  // namespace qv
