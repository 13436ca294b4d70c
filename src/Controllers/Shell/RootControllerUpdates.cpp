#include "Controllers/Shell/RootController.h"

#include "Platform/Core/Task.h"
#include "Services/Settings/SettingsStore.h"

namespace qv {

void RootController::watchUpdater() {
    if (!context_.updater) return;
    const UpdateChecker& u = *context_.updater;
    lastAvailable_ = u.available();
    lastError_ = u.lastError();
    lastUpToDate_ = u.upToDate();
    lastInstalling_ = u.installing();
    updaterConnection_ = context_.updater->signalChanged().connect([this] {
        const UpdateChecker& updater = *context_.updater;
        // The updater announces every write, equal values too: compare with what was seen.
        const bool newRelease = updater.available() && updater.available() != lastAvailable_;
        const bool newError = updater.lastError() && updater.lastError() != lastError_;
        const bool nowUpToDate = updater.upToDate() && !lastUpToDate_;
        const bool installEnded = (lastInstalling_ || installRequested_) && !updater.installing();
        installRequested_ = false;
        lastAvailable_ = updater.available();
        lastError_ = updater.lastError();
        lastUpToDate_ = updater.upToDate();
        lastInstalling_ = updater.installing();

        if (newRelease) show(Alert::UpdateAvailable);
        if (newError && !updater.available() && !updater.installing()) show(Alert::UpdateError);
        // A failed install leaves its error while the release is still offered; it is shown
        // once the install has ended rather than swallowed.
        if (installEnded && updater.lastError() && !showsError_) show(Alert::UpdateError);
        if (nowUpToDate) show(Alert::UpToDate);
    });
}

void RootController::show(Alert alert) {
    bool& shown = alert == Alert::UpdateAvailable ? showsAvailable_
                  : alert == Alert::UpToDate      ? showsUpToDate_
                                                  : showsError_;
    shown = true;
    alert_.emit(alert);
}

bool RootController::alertShown(Alert alert) const {
    switch (alert) {
        case Alert::UpdateAvailable:
            return showsAvailable_;
        case Alert::UpToDate:
            return showsUpToDate_;
        case Alert::UpdateError:
            return showsError_;
    }
    return false;
}

void RootController::alertClosed(Alert alert) {
    switch (alert) {
        case Alert::UpdateAvailable:
            showsAvailable_ = false;
            break;
        case Alert::UpToDate:
            showsUpToDate_ = false;
            break;
        case Alert::UpdateError:
            showsError_ = false;
            break;
    }
}

void RootController::dismissed(Alert alert) {
    alertClosed(alert);
    if (!context_.updater) return;
    switch (alert) {
        case Alert::UpdateAvailable:
            context_.updater->dismissAvailable();
            break;
        case Alert::UpToDate:
            context_.updater->clearUpToDate();
            break;
        case Alert::UpdateError:
            context_.updater->clearLastError();
            break;
    }
}

void RootController::installUpdate() {
    if (!context_.updater || !context_.updater->available() || context_.updater->installing()) {
        return;
    }
    installRequested_ = true;
    detach(context_.updater->installAndRelaunch(*context_.updater->available()));
    installRequested_ = false;
}

void RootController::appeared() {
    if (appeared_) return;
    appeared_ = true;
    scheduleLaunchCheck();
}

void RootController::scheduleLaunchCheck() {
    // A cancelled wait starts nothing; only a completed one checks.
    launchCheck_.cancel();
    if (!context_.settings || !context_.updater || !context_.settings->hasCompletedOnboarding()) {
        return;
    }
    launchCheck_ = TimeoutSource(options_.launchCheckDelay, [this] {
        detach(context_.updater->check(context_.settings->updateFeedURL(), false));
    });
}

RootController::UpdaterStatus RootController::updaterStatus() const {
    UpdaterStatus status;
    if (!context_.updater) return status;
    status.present = true;
    status.checking = context_.updater->checking();
    status.installing = context_.updater->installing();
    status.installProgress = context_.updater->installProgress();
    if (context_.updater->available())
        status.availableVersion = context_.updater->available()->version;
    return status;
}

std::optional<UpdatePrompt> RootController::updatePrompt() const {
    if (!context_.updater || !context_.updater->available()) return std::nullopt;
    return UpdatePrompt::forRelease(*context_.updater->available(),
                                    context_.updater->canSelfInstall());
}

std::string RootController::upToDateMessage() const {
    return context_.updater ? UpdatePrompt::upToDateMessage(context_.updater->currentVersion())
                            : "";
}

std::string RootController::updateErrorText() const {
    return context_.updater ? context_.updater->lastError().value_or("") : "";
}

std::optional<std::string> RootController::downloadURL() const {
    if (!context_.updater || !context_.updater->available()) return std::nullopt;
    // Only an address a browser may be handed; any other scheme the feed names is refused.
    const std::string url = context_.updater->available()->url;
    if (!UpdateChecker::isAllowed(url)) return std::nullopt;
    return url;
}

}  // namespace qv
