/*
 * Drives one preview screen: it reacts to settings changes, refresh requests and page load
 * reports, keeps the resulting state, and announces changes through one signal that names the
 * property. State is stored before its signal goes out, so listeners can read the new values back.
 * Callbacks for settings, refreshes, the reload timer and the audit sheet hold the controller
 * weakly, while a running audit holds it strongly. Both kinds of pointer require a shared_ptr
 * owner, which create() provides.
 */
#include "Controllers/Preview/PreviewController.h"

#include <utility>

#include "Controllers/Preview/AuditController.h"
#include "Controllers/Preview/InspectorController.h"
#include "Controllers/Preview/PreviewRules.h"
#include "Controllers/Shared/AgentHandOff.h"
#include "Engine/AgentEngine.h"
#include "Platform/Core/Async.h"
#include "Platform/Core/Preferences.h"
#include "Services/Inspection/BrowserController.h"
#include "Services/Inspection/SiteAuditor.h"
#include "Services/Settings/SettingsStore.h"

namespace qv {

std::shared_ptr<PreviewController> PreviewController::create(Dependencies dependencies,
                                                             std::chrono::milliseconds reloadHold) {
    // The constructor is private, so make_shared cannot reach it. The settings subscription waits
    // until after construction because the weak pointer it captures needs an owning shared_ptr to
    // exist.
    std::shared_ptr<PreviewController> controller(
        new PreviewController(std::move(dependencies), reloadHold));
    if (controller->deps_.settings) {
        std::weak_ptr<PreviewController> weak = controller;
        controller->settingsConnection_ = controller->deps_.settings->signalChanged().connect(
            [weak](SettingsStore::Property property) {
                if (!SettingsStore::touchesSites(property)) return;
                if (auto self = weak.lock()) self->settingsChanged();
            });
    }
    return controller;
}

PreviewController::PreviewController(Dependencies dependencies,
                                     std::chrono::milliseconds reloadHold)
    : deps_(std::move(dependencies)), reloadHold_(reloadHold) {
    // Seeds the comparison in settingsChanged(), so a first settings change that leaves the
    // address alone stays silent.
    lastLiveURL_ = liveURL();
    if (deps_.browser) {
        inspector_ = std::make_shared<InspectorController>(
            InspectorController::Dependencies{.records = deps_.browser->inspector()});
    }
}

PreviewController::~PreviewController() {
    settingsConnection_.disconnect();
    refreshConnection_.disconnect();
}

void PreviewController::setOnScreen(bool onScreen) {
    // Runs for both values: assigning a new connection does not end the old one, so showing the
    // screen twice would otherwise leave two subscriptions.
    refreshConnection_.disconnect();
    if (!onScreen) return;
    std::weak_ptr<PreviewController> weak = weak_from_this();
    refreshConnection_ = deps_.hooks.onRefreshPreview([weak] {
        if (auto self = weak.lock()) self->reload();
    });
}

std::shared_ptr<AuditController> PreviewController::makeAudit() {
    std::weak_ptr<PreviewController> weak = weak_from_this();
    return std::make_shared<AuditController>(auditIssues_, addressText(), [weak] {
        if (auto self = weak.lock()) self->fixWithAI();
    });
}

std::optional<std::string> PreviewController::liveURL() const {
    if (!deps_.settings) return std::nullopt;
    return previewLiveURL(*deps_.settings);
}

std::string PreviewController::addressText() const { return liveURL().value_or(""); }

void PreviewController::settingsChanged() {
    std::optional<std::string> current = liveURL();
    // A change to the sites can leave the active address as it was; only a different address, or
    // one gained or lost, is announced.
    if (current == lastLiveURL_) return;
    lastLiveURL_ = std::move(current);
    emit(Property::LiveURL);
}

void PreviewController::restoreDevice() {
    std::optional<std::string> stored;
    if (deps_.preferences) stored = deps_.preferences->string(kPreviewDeviceKey);
    // The view points into the local string, which outlives the call. Without preferences or a
    // stored value, the rule is given an empty optional and picks the preset.
    setDevice(deviceFromPreference(stored ? std::optional<std::string_view>(*stored)
                                          : std::optional<std::string_view>()));
}

void PreviewController::setDevice(PreviewDevice device) {
    // An unknown stored value stays as it is until a preset is actually chosen.
    if (device == device_) return;
    device_ = device;
    if (deps_.preferences) {
        deps_.preferences->setString(kPreviewDeviceKey, std::string(rawValue(device)));
    }
    emit(Property::Device);
}

void PreviewController::reload() {
    // Requests during the hold are dropped, not queued. With a hold of 700 ms, requests at 0, 300
    // and 800 ms load the page at 0 and 800.
    if (reloading_ || !liveURL()) return;
    reloading_ = true;
    reloadToken_ = Uuid::generate();
    emit(Property::Reloading);
    emit(Property::ReloadToken);
    std::weak_ptr<PreviewController> weak = weak_from_this();
    reloadTimer_ = TimeoutSource(reloadHold_, [weak] {
        auto self = weak.lock();
        if (!self) return;
        // Ends the hold only. The token stays the same, so this does not load the page again, and
        // the hold's length does not depend on when the page finishes.
        self->reloading_ = false;
        self->emit(Property::Reloading);
    });
}

void PreviewController::setShowInspector(bool show) {
    if (show == showInspector_) return;
    showInspector_ = show;
    emit(Property::ShowInspector);
}

bool PreviewController::canReadPage() const {
    return deps_.browser && deps_.browser->page() != nullptr && !loadFailure_;
}

void PreviewController::runAudit() {
    auditing_ = true;
    emit(Property::Auditing);
    detach(audit(shared_from_this()));
}

// Static, with the owner passed by value: the coroutine frame keeps its own shared_ptr, so self
// stays valid across each co_await even when the screen lets go of the controller.
Task<void> PreviewController::audit(std::shared_ptr<PreviewController> self) {
    std::string markup;
    if (self->deps_.browser) {
        Task<BrowserResult<std::string>> reading =
            self->deps_.browser->evaluate(SiteAuditor::kPageMarkupScript, Cancellable());
        BrowserResult<std::string> read = co_await reading;
        // An unreadable page is audited as an empty one; the failure itself is not shown.
        if (read) markup = std::move(*read);
    }
    // The page's markup is outside text of up to millions of characters: it is read on a
    // worker, and only the inspector's records are read here.
    Task<SiteAuditor::Markup> reading =
        runInThread([markup = std::move(markup)] { return SiteAuditor::readMarkup(markup); });
    const SiteAuditor::Markup read = co_await reading;
    if (self->deps_.browser) {
        // The records are read after both waits, so they include what the page reported while its
        // markup was being fetched and parsed.
        self->auditIssues_ = SiteAuditor::audit(read, *self->deps_.browser->inspector());
    } else {
        self->auditIssues_ = SiteAuditor::audit(read, WebInspectorModel());
    }
    // Findings and both flags are set before either signal, so a listener to the first already
    // sees the audit as finished.
    self->showAudit_ = true;
    self->auditing_ = false;
    self->emit(Property::Audit);
    self->emit(Property::Auditing);
}

void PreviewController::closeAudit() {
    if (!showAudit_) return;
    showAudit_ = false;
    emit(Property::Audit);
}

void PreviewController::analyzeWithAI() { handOff(analyzePrompt(liveURL())); }

void PreviewController::fixWithAI() {
    // Closing only lowers the flag and announces it; the findings stay in place for the prompt
    // built below.
    closeAudit();
    const std::optional<std::string> address = liveURL();
    handOff(SiteAuditor::fixPrompt(auditIssues_, address.value_or("the preview")));
}

void PreviewController::handOff(std::string prompt) {
    handOffToAgent(deps_.hooks, deps_.engine, std::move(prompt));
}

void PreviewController::reportFailure(const std::string& message) { deps_.hooks.notice(message); }

void PreviewController::pageLoadStarted() {
    // Starting a load with no failure showing changes nothing, so it emits nothing.
    if (!loadFailure_) return;
    loadFailure_.reset();
    emit(Property::LoadFailure);
}

void PreviewController::pageLoadFailed(std::string message, std::string address) {
    // Replaces any earlier failure and is announced even when it is the same. Until the next load
    // starts, canReadPage() is false.
    loadFailure_ = LoadFailure{std::move(message), std::move(address)};
    emit(Property::LoadFailure);
}

}  // namespace qv
