/*
 * Turns the updater's state into alerts and passes the user's answers back to it. watchUpdater()
 * records a starting snapshot, then compares each announcement with it to decide which alert to
 * show. One flag per alert tells whether it is up: show() raises it, alertClosed() lowers it, and
 * dismissed() also clears the matching state in the updater. installUpdate() and the delayed
 * launch check start the updater's work, whose results come back through the same slot.
 */
#include "Controllers/Shell/RootController.h"
#include "Controllers/Shell/UpdatePrompt.h"

#include "Platform/Core/Task.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Update/UpdateChecker.h"

namespace qv {

void RootController::watchUpdater() {
    if (!deps_.updater) return;
    const UpdateChecker& u = *deps_.updater;
    // The snapshot is taken before connecting, so a release or error already present now raises no
    // alert at the next announcement.
    lastAvailable_ = u.available();
    lastError_ = u.lastError();
    lastUpToDate_ = u.upToDate();
    lastInstalling_ = u.installing();
    updaterConnection_ = deps_.updater->signalChanged().connect([this] {
        const UpdateChecker& updater = *deps_.updater;
        // The updater announces every write, equal values too: compare with what was seen.
        const bool newRelease = updater.available() && updater.available() != lastAvailable_;
        // The same error text announced twice in a row counts once. If an announcement without an
        // error comes between, lastError_ is emptied and the same text is new again.
        const bool newError = updater.lastError() && updater.lastError() != lastError_;
        const bool nowUpToDate = updater.upToDate() && !lastUpToDate_;
        // True once per install, at the first announcement with installing() false.
        // installRequested_ covers an install that fails before this slot has ever seen
        // installing() true.
        const bool installEnded = (lastInstalling_ || installRequested_) && !updater.installing();
        installRequested_ = false;
        // Recorded before any alert goes out: if an alert's handler makes the updater announce
        // again, the nested call compares with current values and does not repeat the alert.
        lastAvailable_ = updater.available();
        lastError_ = updater.lastError();
        lastUpToDate_ = updater.upToDate();
        lastInstalling_ = updater.installing();

        if (newRelease) show(Alert::UpdateAvailable);
        // An error that arrives during an install is held back here but still recorded. Say it
        // comes with installing() true: nothing is shown. When installing() turns false, newError
        // is false but installEnded is true, so the check below shows it. The !showsError_ there
        // stops a second alert when this branch has just shown one.
        if (newError && !updater.available() && !updater.installing()) {
            errorFromInstall_ = installEnded;
            show(Alert::UpdateError);
        }
        // A failed install leaves its error while the release is still offered; it is shown
        // once the install has ended rather than swallowed.
        if (installEnded && updater.lastError() && !showsError_) {
            errorFromInstall_ = true;
            show(Alert::UpdateError);
        }
        if (nowUpToDate) show(Alert::UpToDate);
    });
}

void RootController::show(Alert alert) {
    bool& shown = alert == Alert::UpdateAvailable ? showsAvailable_
                  : alert == Alert::UpToDate      ? showsUpToDate_
                                                  : showsError_;
    // The flag is set before the signal, so a handler that calls alertShown() gets true.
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

// Lowers only the flag and leaves the updater's state alone; dismissed() is the variant that also
// clears that state.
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
    if (!deps_.updater) return;
    switch (alert) {
        case Alert::UpdateAvailable:
            deps_.updater->dismissAvailable();
            break;
        case Alert::UpToDate:
            deps_.updater->clearUpToDate();
            break;
        case Alert::UpdateError:
            deps_.updater->clearLastError();
            break;
    }
}

void RootController::installUpdate() {
    if (!deps_.updater || !deps_.updater->available() || deps_.updater->installing()) {
        return;
    }
    // Set only around the call, so that an announcement made while installAndRelaunch() is being
    // started can be recognised as the end of this install.
    installRequested_ = true;
    detach(deps_.updater->installAndRelaunch(*deps_.updater->available()));
    installRequested_ = false;
}

// Only the first call schedules the check. If onboarding is unfinished at that point, a later
// check needs its own call to scheduleLaunchCheck().
void RootController::appeared() {
    if (appeared_) return;
    appeared_ = true;
    scheduleLaunchCheck();
}

void RootController::scheduleLaunchCheck() {
    // A cancelled wait starts nothing; only a completed one checks.
    launchCheck_.cancel();
    // Comes after the cancel, so a pending check is dropped even when no new one may start. The
    // timeout callback dereferences both the updater and the settings unchecked and relies on this
    // test.
    if (!deps_.settings || !deps_.updater || !deps_.settings->hasCompletedOnboarding()) {
        return;
    }
    launchCheck_ = TimeoutSource(options_.launchCheckDelay, [this] {
        detach(deps_.updater->check(deps_.settings->updateFeedURL(), false));
    });
}

RootController::UpdaterStatus RootController::updaterStatus() const {
    UpdaterStatus status;
    if (!deps_.updater) return status;
    status.present = true;
    status.checking = deps_.updater->checking();
    status.installing = deps_.updater->installing();
    status.installProgress = deps_.updater->installProgress();
    // The version stays unset when no release is available, while present tells a missing updater
    // from an idle one.
    if (deps_.updater->available()) status.availableVersion = deps_.updater->available()->version;
    return status;
}

std::optional<UpdatePrompt> RootController::updatePrompt() const {
    if (!deps_.updater || !deps_.updater->available()) return std::nullopt;
    return UpdatePrompt::forRelease(*deps_.updater->available(), deps_.updater->canSelfInstall());
}

std::string RootController::upToDateMessage() const {
    return deps_.updater ? UpdatePrompt::upToDateMessage(deps_.updater->currentVersion()) : "";
}

const char* RootController::updateErrorHeading() const {
    // errorFromInstall_ is set just before the error alert is shown, so the heading matches the
    // alert on screen even though the install is over by then.
    return errorFromInstall_ ? UpdatePrompt::kInstallErrorHeading : UpdatePrompt::kErrorHeading;
}

std::string RootController::updateErrorText() const {
    return deps_.updater ? deps_.updater->lastError().value_or("") : "";
}

std::optional<std::string> RootController::downloadURL() const {
    if (!deps_.updater || !deps_.updater->available()) return std::nullopt;
    // Only an address a browser may be handed; any other scheme the feed names is refused.
    const std::string url = deps_.updater->available()->url;
    if (!UpdateChecker::isAllowed(url)) return std::nullopt;
    return url;
}

}  // namespace qv
