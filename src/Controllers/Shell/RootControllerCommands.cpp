/*
 * Carries out the shell's commands: refreshing the preview, handing a prompt to the agent, opening
 * the active site in VS Code, starting a chat and stopping a run. Most check their dependency
 * first and do nothing without it. The two chat commands pass newChat() a closure holding its own
 * copies of what it needs instead of this, and stopRun() calls whatever function setStopOffer()
 * stored last.
 */
#include "Controllers/Shell/RootController.h"

#include "Controllers/Sites/OpenInVSCode.h"
#include "Engine/AgentEngine.h"
#include "Platform/Core/Preferences.h"
#include "Services/Settings/SettingsStore.h"

namespace qv {

void RootController::refreshPreview() { refreshPreview_.emit(); }

void RootController::sendBriefToAgent(std::string prompt) {
    if (deps_.engine) deps_.engine->setPrefilledPrompt(std::move(prompt));
    setDestination(Destination::Agent);
}

void RootController::openActiveSiteInVSCode() {
    if (!deps_.settings) return;
    // The status callback may outlive the controller, so it holds only a weak_ptr made from self_;
    // once that has expired, the status is dropped.
    OpenInVSCode::openActiveSite(
        OpenInVSCode::Dependencies::standard(deps_.settings),
        [weak = std::weak_ptr<RootController*>(self_)](const std::string& status) {
            auto self = weak.lock();
            if (!self) return;
            // The local copy may take a while: its notice stays until the outcome replaces it.
            (*self)->toast_.emit(status, status != OpenInVSCode::kPreparing);
        });
}

void RootController::primaryAction() {
    if (!deps_.engine) return;
    if (isBusy(deps_.engine->state())) {
        deps_.engine->cancelGeneration();
        return;
    }
    newChatInAgent();
}

void RootController::newChatInAgent() {
    newChat([engine = deps_.engine, hooks = hooks_] {
        if (engine) engine->newChat();
        hooks.navigate(Destination::Agent);
    });
}

void RootController::newChatHere() {
    newChat([engine = deps_.engine] {
        if (engine) engine->newChat();
    });
}

bool RootController::showsPreview() const {
    return deps_.preferences ? deps_.preferences->boolean(kPreviewKey).value_or(true) : true;
}

void RootController::setShowsPreview(bool value) {
    // Compared with the effective value: with nothing stored showsPreview() is true, so setting
    // true writes nothing.
    if (value == showsPreview()) return;
    if (deps_.preferences) deps_.preferences->setBoolean(kPreviewKey, value);
}

std::vector<CommandPaletteModel::Action> RootController::paletteActions() const {
    return deps_.settings ? CommandPaletteModel::actionsFor(*deps_.settings)
                          : CommandPaletteModel::actionsFor({}, std::nullopt);
}

void RootController::setStopOffer(std::function<void()> stop) {
    // Read before and after the swap, so the signal goes out only when the answer flips.
    const bool could = canStopRun();
    stopOffer_ = std::move(stop);
    if (canStopRun() != could) canStopRunChanged_.emit(canStopRun());
}

void RootController::stopRun() {
    // Copied: stopping withdraws the offer, which replaces the function while it runs.
    if (std::function<void()> stop = stopOffer_) stop();
}

}  // namespace qv
