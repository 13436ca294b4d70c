#pragma once

#include <sigc++/signal.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Controllers/Preview/PreviewDevice.h"
#include "Controllers/Shared/WindowHooks.h"
#include "Models/SiteAuditIssue.h"
#include "Platform/Core/Async.h"
#include "Platform/Core/Task.h"
#include "Platform/Core/Uuid.h"

namespace qv {

class AgentEngine;
class AuditController;
class BrowserController;
class InspectorController;
class Preferences;
class SettingsStore;

// The state and actions of one preview screen: the chosen preset, the reload hold, the inspector
// switch, the audit and the two hand-offs to the agent. Main thread only. Made with create(); an
// audit that is still reading the page keeps the controller alive and finishes unseen when the
// screen has gone.
class PreviewController : public std::enable_shared_from_this<PreviewController> {
public:
    enum class Property {
        Device,
        ReloadToken,
        Reloading,
        ShowInspector,
        Auditing,
        Audit,
        LiveURL,
        LoadFailure,
    };

    // Requests closer together than this reload once.
    static constexpr std::chrono::milliseconds kReloadHold{700};

    // A page that could not be shown: the error's own text and the address asked for.
    struct LoadFailure {
        std::string message;
        std::string address;
        bool operator==(const LoadFailure&) const = default;
    };

    struct Dependencies {
        std::shared_ptr<SettingsStore> settings;
        std::shared_ptr<BrowserController> browser;
        std::shared_ptr<Preferences> preferences;
        std::shared_ptr<AgentEngine> engine;
        // Also where refresh requests arrive and debug requests go.
        WindowHooks hooks;
    };

    static std::shared_ptr<PreviewController> create(
        Dependencies dependencies, std::chrono::milliseconds reloadHold = kReloadHold);
    ~PreviewController();
    PreviewController(const PreviewController&) = delete;
    PreviewController& operator=(const PreviewController&) = delete;

    sigc::signal<void(Property)>& signalChanged() { return changed_; }

    // The previewed pages' records; null without a browser to report them.
    const std::shared_ptr<InspectorController>& inspector() const { return inspector_; }
    // While the screen is on screen a request to refresh the preview reloads its page.
    void setOnScreen(bool onScreen);

    // The active site's address, worked out afresh on every call; none shows the empty state.
    std::optional<std::string> liveURL() const;
    // The address as shown and handed on; empty without one.
    std::string addressText() const;

    PreviewDevice device() const { return device_; }
    // Takes the preset from the shared preference, as each screen does when it is shown.
    void restoreDevice();
    // Remembers the preset in the shared preference when it changes.
    void setDevice(PreviewDevice device);

    const Uuid& reloadToken() const { return reloadToken_; }
    bool isReloading() const { return reloading_; }
    bool canReload() const { return !reloading_ && liveURL().has_value(); }
    // A fresh token makes the page load again; nothing while the hold runs or without an address.
    void reload();

    bool showInspector() const { return showInspector_; }
    void setShowInspector(bool show);

    // Audit and "Analyze with AI" need a page that shows: a registered web view, and no failed
    // load in front of it.
    bool canReadPage() const;

    bool isAuditing() const { return auditing_; }
    const std::vector<SiteAuditIssue>& auditIssues() const { return auditIssues_; }
    bool showAudit() const { return showAudit_; }
    // Reads the page and audits it; each run ends by showing its findings, the last to finish
    // winning. A page that cannot be read is audited as an empty one.
    void runAudit();
    void closeAudit();
    // The controller of a sheet showing the findings; its "Fix with AI" is fixWithAI().
    std::shared_ptr<AuditController> makeAudit();

    // Hand-offs: prepare the composer's prompt, start a new chat, switch to the agent.
    void analyzeWithAI();
    void fixWithAI();
    // The page's address did not open in the browser: the window shows why.
    void reportFailure(const std::string& message);

    const std::optional<LoadFailure>& loadFailure() const { return loadFailure_; }
    // Reported by the canvas: a load starts (the failure goes) or fails (it shows).
    void pageLoadStarted();
    void pageLoadFailed(std::string message, std::string address);

private:
    PreviewController(Dependencies dependencies, std::chrono::milliseconds reloadHold);
    static Task<void> audit(std::shared_ptr<PreviewController> self);
    void handOff(std::string prompt);
    void emit(Property property) { changed_.emit(property); }
    void settingsChanged();

    Dependencies deps_;
    std::chrono::milliseconds reloadHold_;
    PreviewDevice device_ = PreviewDevice::Desktop;
    Uuid reloadToken_ = Uuid::generate();
    bool reloading_ = false;
    TimeoutSource reloadTimer_;
    bool showInspector_ = false;
    bool auditing_ = false;
    std::vector<SiteAuditIssue> auditIssues_;
    bool showAudit_ = false;
    std::optional<LoadFailure> loadFailure_;
    std::optional<std::string> lastLiveURL_;
    sigc::connection settingsConnection_;
    sigc::connection refreshConnection_;
    std::shared_ptr<InspectorController> inspector_;
    sigc::signal<void(Property)> changed_;
};

}  // namespace qv
