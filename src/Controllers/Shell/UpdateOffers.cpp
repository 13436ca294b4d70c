/*
 * Turns the updater's state changes into one-time alerts and carries the user's answers back to
 * it. Each change notice is compared with the values seen at the one before; a new release, error
 * or up-to-date result raises a flag and signals the view, which later lowers it through
 * alertClosed() or dismissed(). Installs and the delayed launch check run detached, and their
 * outcome is picked up from the change notices. Status, prompt and error text are read from the
 * updater at each call.
 */
#include "Controllers/Shell/UpdateOffers.h"

#include "Platform/Core/Task.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Update/UpdateChecker.h"

namespace qv {

UpdateOffers::UpdateOffers(std::shared_ptr<UpdateChecker> updater,
                           std::shared_ptr<SettingsStore> settings,
                           std::chrono::milliseconds launchCheckDelay)
    : updater_(std::move(updater)),
      settings_(std::move(settings)),
      launchCheckDelay_(launchCheckDelay) {
    watch();
}

UpdateOffers::~UpdateOffers() {
    // Both callbacks capture a bare this, and the shared updater may outlive this object, so the
    // timer and the connection must end here.
    launchCheck_.cancel();
    updaterConnection_.disconnect();
}

void UpdateOffers::watch() {
    if (!updater_) return;
    const UpdateChecker& u = *updater_;
    // Taking the present state as already seen keeps a release found before this object was built
    // from counting as new at the first notice.
    lastAvailable_ = u.available();
    lastError_ = u.lastError();
    lastUpToDate_ = u.upToDate();
    lastInstalling_ = u.installing();
    updaterConnection_ = updater_->signalChanged().connect([this] {
        const UpdateChecker& updater = *updater_;
        // The updater announces every write, equal values too: compare with what was seen.
        const bool newRelease = updater.available() && updater.available() != lastAvailable_;
        const bool newError = updater.lastError() && updater.lastError() != lastError_;
        const bool nowUpToDate = updater.upToDate() && !lastUpToDate_;
        // An install has ended when one was running at the last notice, or is being requested
        // right now, and none runs any more. The second case catches a refusal, where installing()
        // never turned true.
        const bool installEnded = (lastInstalling_ || installRequested_) && !updater.installing();
        installRequested_ = false;
        // The seen values are updated before any alert is emitted: a handler may answer at once
        // and write to the updater, and a notice nested in that call must not find the same
        // release new again.
        lastAvailable_ = updater.available();
        lastError_ = updater.lastError();
        lastUpToDate_ = updater.upToDate();
        lastInstalling_ = updater.installing();

        if (newRelease) show(Alert::UpdateAvailable);
        if (newError && !updater.available() && !updater.installing()) {
            // Set before show(), because a handler may ask for errorHeading() while the alert is
            // being emitted.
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
        changed_.emit();
    });
}

void UpdateOffers::show(Alert alert) {
    bool& shown = alert == Alert::UpdateAvailable ? showsAvailable_
                  : alert == Alert::UpToDate      ? showsUpToDate_
                                                  : showsError_;
    shown = true;
    alert_.emit(alert);
}

bool UpdateOffers::alertShown(Alert alert) const {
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

void UpdateOffers::alertClosed(Alert alert) {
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

void UpdateOffers::dismissed(Alert alert) {
    // The flag is lowered first, so a notice raised by the write below finds the alert closed.
    // alertClosed() alone leaves the updater's state as it is.
    alertClosed(alert);
    if (!updater_) return;
    switch (alert) {
        case Alert::UpdateAvailable:
            updater_->dismissAvailable();
            break;
        case Alert::UpToDate:
            updater_->clearUpToDate();
            break;
        case Alert::UpdateError:
            updater_->clearLastError();
            break;
    }
}

void UpdateOffers::installUpdate() {
    if (!updater_ || !updater_->available() || updater_->installing()) {
        return;
    }
    // The flag is up only while detach() runs: a notice in that span with no install running is
    // taken as a refused install. Once an install runs, lastInstalling_ does this job.
    installRequested_ = true;
    detach(updater_->installAndRelaunch(*updater_->available()));
    installRequested_ = false;
}

void UpdateOffers::scheduleLaunchCheck() {
    // A cancelled wait starts nothing; only a completed one checks.
    launchCheck_.cancel();
    if (!settings_ || !updater_ || !settings_->hasCompletedOnboarding()) {
        return;
    }
    // The feed address is read when the wait completes, so a change made meanwhile counts.
    launchCheck_ = TimeoutSource(
        launchCheckDelay_, [this] { detach(updater_->check(settings_->updateFeedURL(), false)); });
}

UpdateOffers::Status UpdateOffers::status() const {
    Status status;
    if (!updater_) return status;
    status.present = true;
    status.checking = updater_->checking();
    status.installing = updater_->installing();
    status.installProgress = updater_->installProgress();
    if (updater_->available()) status.availableVersion = updater_->available()->version;
    return status;
}

std::optional<UpdatePrompt> UpdateOffers::prompt() const {
    if (!updater_ || !updater_->available()) return std::nullopt;
    return UpdatePrompt::forRelease(*updater_->available(), updater_->canSelfInstall());
}

std::string UpdateOffers::upToDateMessage() const {
    return updater_ ? UpdatePrompt::upToDateMessage(updater_->currentVersion()) : "";
}

// Describes the error alert shown last, since the flag is written just before each one;
// errorText() follows the updater's current error instead.
const char* UpdateOffers::errorHeading() const {
    return errorFromInstall_ ? UpdatePrompt::kInstallErrorHeading : UpdatePrompt::kErrorHeading;
}

std::string UpdateOffers::errorText() const {
    return updater_ ? updater_->lastError().value_or("") : "";
}

std::optional<std::string> UpdateOffers::downloadURL() const {
    if (!updater_ || !updater_->available()) return std::nullopt;
    // Only an address a browser may be handed; any other scheme the feed names is refused.
    const std::string url = updater_->available()->url;
    if (!UpdateChecker::isAllowed(url)) return std::nullopt;
    return url;
}

}  // namespace qv
