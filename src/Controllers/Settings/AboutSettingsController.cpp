/*
 * Turns the settings store and the update checker into the texts, flags and actions of the About
 * tab. Apart from the message of a failed attempt to open an address, it keeps no update state:
 * getters read the store and the checker on each call. Changes in either come back through
 * changed_, which tells the page to read again. The actions test their own conditions before they
 * start anything, so they don't depend on the page having disabled a button in time.
 */
#include "Controllers/Settings/AboutSettingsController.h"

#include <glib.h>
#include <sigc++/adaptors/track_obj.h>

#include <algorithm>

#include "Platform/Core/Text.h"
#include "Platform/Core/Url.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Update/UpdateChecker.h"

namespace qv {
namespace {

std::string hostOf(std::string_view url) {
    auto parts = parseUrl(url);
    // Text that doesn't parse as an address is shown whole instead of leaving the sentence without
    // a host.
    return parts ? parts->host : std::string(url);
}

bool isSha256(std::string_view text) {
    return text.size() == 64 &&
           std::all_of(text.begin(), text.end(), [](char c) { return g_ascii_isxdigit(c); });
}

}  // namespace

AboutSettingsController::AboutSettingsController(Dependencies dependencies)
    : deps_(std::move(dependencies)) {
    // The store and the checker are shared and can outlive this object; track_obj drops both
    // connections when it is destroyed, so no slot runs on a dead `this`.
    deps_.settings->signalChanged().connect(sigc::track_obj(
        [this](SettingsStore::Property property) {
            if (property == SettingsStore::Property::UpdateFeedURL) changed_.emit();
        },
        *this));
    deps_.updater->signalChanged().connect(sigc::track_obj([this] { changed_.emit(); }, *this));
}

std::string AboutSettingsController::versionText() const {
    const std::string& version = deps_.updater->currentVersion();
    return "Version " + (version.empty() ? std::string("0.0.0") : version);
}

std::string AboutSettingsController::helpMessage(std::string_view builtInFeedURL) {
    std::string message;
    if (!builtInFeedURL.empty()) {
        message = "Leave this blank to use the built-in feed at " + hostOf(builtInFeedURL) + ". ";
    }
    message +=
        "Override only if you host your own JSON: "
        "{\"version\":\"1.1.0\",\"url\":\"\u2026zip\",\"sha256\":\"\u2026\",\"notes\":\"\u2026\"}. "
        "The app checks once shortly after launch and whenever you choose Check for Updates "
        "\u2014 it never polls in the background. Install verifies the ZIP checksum, replaces this "
        "app, and relaunches.";
    return message;
}

std::optional<std::string> AboutSettingsController::feedNote() const {
    // Trimming serves only this test; the stored text is left as it is.
    if (!text::trimSpacesAndTabs(deps_.settings->updateFeedURL()).empty()) return std::nullopt;
    if (deps_.builtInFeedURL.empty()) return "No built-in update feed in this build.";
    return "Using " + deps_.builtInFeedURL;
}

const std::string& AboutSettingsController::feedURL() const {
    return deps_.settings->updateFeedURL();
}

void AboutSettingsController::setFeedURL(std::string url) {
    deps_.settings->setUpdateFeedURL(std::move(url));
}

std::string AboutSettingsController::failure() const {
    return deps_.updater->lastError().value_or("");
}

const std::optional<UpdateChecker::Release>& AboutSettingsController::release() const {
    return deps_.updater->available();
}

bool AboutSettingsController::installOffered() const {
    const auto& offered = release();
    return offered && installable(*offered, deps_.updater->canSelfInstall());
}

bool AboutSettingsController::downloadOffered() const {
    const auto& offered = release();
    return offered && downloadable(*offered);
}

bool AboutSettingsController::installing() const { return deps_.updater->installing(); }

double AboutSettingsController::installProgress() const { return deps_.updater->installProgress(); }

AboutSettingsController::UpdateState AboutSettingsController::updateState(
    const UpdateChecker& updater) {
    // The order decides what is shown: an error hides a release that is still available, and
    // installing or downloading that release doesn't depend on this state.
    if (updater.lastError()) return UpdateState::Failed;
    if (updater.upToDate()) return UpdateState::UpToDate;
    if (updater.available()) return UpdateState::Release;
    return UpdateState::Nothing;
}

bool AboutSettingsController::installable(const UpdateChecker::Release& release,
                                          bool canSelfInstall) {
    // Hex digits of either case pass, and so does ".ZIP", since the address is lowercased first.
    // The address must end there: "app.zip?x=1" is refused.
    return canSelfInstall && isSha256(release.sha256) &&
           text::toLower(release.url).ends_with(".zip");
}

bool AboutSettingsController::downloadable(const UpdateChecker::Release& release) {
    return UpdateChecker::isAllowed(release.url);
}

bool AboutSettingsController::canCheck() const {
    return !deps_.updater->checking() && !deps_.updater->installing();
}

std::string AboutSettingsController::checkTitle() const {
    return deps_.updater->checking() ? "\u2026" : "Check";
}

void AboutSettingsController::check() {
    // A call during a running check or install does nothing, so the two never overlap through this
    // method.
    if (!canCheck()) return;
    clearOpenFailure();
    // Nothing waits here for the result; it reaches the page through the checker's change signal.
    detach(deps_.updater->check(deps_.settings->updateFeedURL(), true));
}

void AboutSettingsController::install() {
    const auto& release = deps_.updater->available();
    // The release is read again at the time of the click, as it may have changed or gone since the
    // button was drawn.
    if (!release || deps_.updater->installing() ||
        !installable(*release, deps_.updater->canSelfInstall())) {
        return;
    }
    detach(deps_.updater->installAndRelaunch(*release));
}

void AboutSettingsController::download() {
    const auto& release = deps_.updater->available();
    if (!release || !downloadable(*release)) return;
    // The old message goes before the new attempt, so that a failure reported by openFailed
    // afterwards is the one that stays.
    clearOpenFailure();
    openRequested_.emit(release->url);
}

void AboutSettingsController::openFailed(std::string message) {
    openFailure_ = std::move(message);
    changed_.emit();
}

void AboutSettingsController::clearOpenFailure() {
    // With no message to remove there is no signal, which spares the page a needless refresh on
    // each check or download.
    if (!openFailure_) return;
    openFailure_.reset();
    changed_.emit();
}

}  // namespace qv
