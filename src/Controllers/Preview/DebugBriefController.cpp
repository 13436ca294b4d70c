#include "Controllers/Preview/DebugBriefController.h"

#include <utility>

#include "Controllers/Preview/DebugBriefRules.h"
#include "Controllers/Preview/PreviewRules.h"
#include "Engine/AgentEngine.h"
#include "Engine/PromptGuard.h"
#include "Platform/Core/Async.h"
#include "Platform/Core/BuildInfo.h"
#include "Services/Editor/EditorBridge.h"
#include "Services/GitHub/LocalWorkspaceStore.h"
#include "Services/Inspection/BrowserController.h"
#include "Services/Inspection/SiteAuditor.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Settings/SettingsStoreOperations.h"

namespace qv {
namespace {

constexpr const char* kPlaceholder = "\u2014";

// The registered page belongs to this site: the browser's address has the origin of the site's
// live URL, or the load that brought the page started there and the server redirected it (apex
// to www, http to https, a path to its canonical form). A page reached by a later navigation
// starts elsewhere: records the store kept from another site's page must not land in this
// site's brief.
bool pageShowsSite(const BrowserController& browser, const SiteWorkspace& site) {
    const std::optional<std::string> live =
        SiteWorkspace::normalizedLiveURL(site.configuredLiveURL());
    const std::optional<std::string>& current = browser.currentURL();
    if (!live || !current) return false;
    if (sameOrigin(*current, *live)) return true;
    const std::shared_ptr<BrowserPage> page = browser.page();
    const std::optional<std::string> start = page ? page->navigationStartUrl() : std::nullopt;
    return start && sameOrigin(*start, *live);
}

DebugBrief::Context contextOf(const std::optional<SiteWorkspace>& site,
                              const std::optional<std::string>& repoPath) {
    DebugBrief::Context context;
    if (!site) {
        context.siteName = kPlaceholder;
        context.slug = kPlaceholder;
        context.branch = kPlaceholder;
        context.techStack = kPlaceholder;
        context.deployment = kPlaceholder;
        return context;
    }
    context.siteName = site->name;
    context.slug = site->gitOwner + "/" + site->gitRepo;
    context.branch = site->gitBranch;
    context.liveURL = site->configuredLiveURL();
    context.repoPath = repoPath;
    context.techStack = std::string(rawValue(site->techStack));
    context.deployment = std::string(rawValue(site->deployment));
    return context;
}

}  // namespace

DebugBriefController::Dependencies DebugBriefController::standardDependencies() {
    Dependencies deps;
    deps.editors = EditorBridge::shared();
    deps.workspaces = std::make_shared<LocalWorkspaceStore>(LocalWorkspaceStore::standard());
    deps.appVersion = kAppVersion;
    deps.clock = [] { return now(); };
    return deps;
}

std::shared_ptr<DebugBriefController> DebugBriefController::create(Dependencies dependencies) {
    return std::shared_ptr<DebugBriefController>(new DebugBriefController(std::move(dependencies)));
}

DebugBriefController::DebugBriefController(Dependencies dependencies)
    : deps_(std::move(dependencies)) {}

void DebugBriefController::capture() {
    if (started_) return;
    started_ = true;
    detach(run(shared_from_this()));
}

Task<void> DebugBriefController::run(std::shared_ptr<DebugBriefController> self) {
    const Dependencies& deps = self->deps_;
    // One reading of the active site serves every step below.
    std::optional<SiteWorkspace> site;
    if (deps.settings) site = settings_store_operations::activeWorkspace(*deps.settings);
    // Without an active site there is no other site's page: the brief takes what the preview
    // and its inspector hold.
    const bool ownPage = deps.browser && (site ? pageShowsSite(*deps.browser, *site)
                                               : deps.browser->page() != nullptr);

    // Without a web engine no page was ever loaded: the brief says so instead of auditing an
    // empty page ("missing title") as if it were the site's.
    const std::optional<std::string> noEngine =
        deps.browser && !deps.browser->page() ? deps.browser->webEngineUnavailable() : std::nullopt;
    std::string markup;
    if (ownPage && !noEngine) {
        Task<BrowserResult<std::string>> reading =
            deps.browser->evaluate(SiteAuditor::kPageMarkupScript, Cancellable());
        BrowserResult<std::string> read = co_await reading;
        // An unreadable page counts as an empty one.
        if (read) markup = std::move(*read);
    }

    // The page's markup is outside text of up to millions of characters: its rules and the
    // injection scan run on a worker, and only the inspector's records are read here.
    struct MarkupRead {
        SiteAuditor::Markup audit;
        std::vector<std::string> injection;
    };
    Task<MarkupRead> readingMarkup = runInThread([markup = std::move(markup)] {
        return MarkupRead{SiteAuditor::readMarkup(markup), PromptGuard::injectionFindings(markup)};
    });
    MarkupRead read = co_await readingMarkup;
    const WebInspectorModel none;
    const WebInspectorModel& records =
        ownPage && deps.browser ? *deps.browser->inspector() : none;
    std::vector<SiteAuditIssue> findings;
    if (noEngine) {
        findings.push_back(SiteAuditIssue{
            Uuid::generate(), "The page could not be read",
            std::string(BrowserController::kUnreadablePageText) + " (" + *noEngine + ")",
            SiteAuditIssue::Severity::Warning});
    } else {
        findings = SiteAuditor::audit(read.audit, records);
    }
    std::vector<std::string> injection = std::move(read.injection);

    std::optional<std::string> repoPath;
    if (site && deps.workspaces && deps.workspaces->isCloned(*site)) {
        if (auto folder = deps.workspaces->cloneDirectory(*site)) repoPath = folder->string();
    }
    self->repoPath_ = repoPath;

    DebugBrief brief;
    brief.appVersion = deps.appVersion.empty() ? "dev" : deps.appVersion;
    brief.generatedAt = deps.clock ? deps.clock() : now();
    brief.context = contextOf(site, repoPath);
    for (const ConsoleLog& log : records.consoleLogs()) {
        if (log.level == ConsoleLog::Level::Error) brief.consoleErrors.push_back(log.text);
    }
    for (const ConsoleLog& log : records.consoleLogs()) {
        if (log.level == ConsoleLog::Level::Warn) brief.consoleWarnings.push_back(log.text);
    }
    for (const NetworkRequest& request : records.networkRequests()) {
        if (!request.status || *request.status < 400) continue;
        brief.failedRequests.push_back(
            DebugBrief::Request{Uuid::generate(), request.method, request.url, *request.status});
    }
    brief.loadMs = records.performance().loadTimeMs;
    brief.domReadyMs = records.performance().domReadyMs;
    brief.transferKB = records.performance().transferKB;
    for (const SiteAuditIssue& issue : findings) {
        brief.audit.push_back(DebugBrief::Finding{
            Uuid::generate(), std::string(rawValue(issue.severity)), issue.title, issue.detail});
    }
    brief.injection = std::move(injection);
    if (deps.engine) {
        brief.lastAgentError = deps.engine->lastError();
        brief.stagedChanges = static_cast<std::int64_t>(deps.engine->pendingChanges().size());
    }

    // Write failures are not reported: the path is handed out either way. The disk is not
    // waited for on the main thread.
    std::optional<std::string> briefPath;
    if (deps.editors) {
        Task<std::string> writing = runInThread([editors = deps.editors, copy = brief, repoPath] {
            return editors->writeBrief(copy, repoPath);
        });
        briefPath = co_await writing;
    }

    std::vector<EditorBridge::DetectedEditor> editors;
    std::vector<EditorBridge::DetectedAgent> agents;
    if (deps.editors) {
        Task<std::vector<EditorBridge::DetectedEditor>> findEditors =
            deps.editors->detectedGUIEditors();
        editors = co_await findEditors;
        Task<std::vector<EditorBridge::DetectedAgent>> findAgents =
            deps.editors->detectedCLIAgents();
        agents = co_await findAgents;
    }

    // The brief shows only with the tools that can take it.
    self->brief_ = std::move(brief);
    self->briefPath_ = std::move(briefPath);
    self->guiEditors_ = std::move(editors);
    self->cliAgents_ = std::move(agents);
    self->changed_.emit(Property::Captured);
}

void DebugBriefController::setStatus(std::string text) {
    status_ = std::move(text);
    changed_.emit(Property::Status);
}

void DebugBriefController::openInEditor(std::size_t index) {
    if (!briefPath_ || index >= guiEditors_.size() || !deps_.editors) return;
    const EditorBridge::DetectedEditor& found = guiEditors_[index];
    const bool launched = deps_.editors->openGUI(*briefPath_, found.editor, found.cli);
    setStatus((launched ? "Opened in " : "Couldn't open ") + found.editor.displayName + ".");
}

void DebugBriefController::askTerminal(std::size_t index) {
    if (index >= cliAgents_.size()) return;
    const EditorBridge::DetectedAgent& found = cliAgents_[index];
    // The prompt goes on the clipboard before the question, so it is there even after "Cancel".
    if (brief_ && deps_.copyText) {
        deps_.copyText(brief_->prompt(debug_brief::targetForAgent(found.agent.id), briefPath_));
    }
    confirmTerminal_ = TerminalRequest{
        found.agent.displayName, debug_brief::terminalCommand(found.cli, repoPath_), found.cli};
    changed_.emit(Property::ConfirmTerminal);
}

void DebugBriefController::launchTerminal() {
    if (!confirmTerminal_) return;
    const TerminalRequest request = *confirmTerminal_;
    // The terminal gets the clone and the agent as separate arguments; the command text above is
    // only what the user is shown.
    const bool launched =
        repoPath_ && deps_.editors && deps_.editors->openAgentInTerminal(request.cli, *repoPath_);
    setStatus(launched ? "Launched " + request.agentName +
                             " in a terminal \u2014 the prompt is on your clipboard."
                       : std::string("Couldn't open a terminal."));
    cancelTerminal();
}

void DebugBriefController::cancelTerminal() {
    if (!confirmTerminal_) return;
    confirmTerminal_.reset();
    changed_.emit(Property::ConfirmTerminal);
}

void DebugBriefController::copyPrompt(AgentTarget target) {
    if (!brief_ || !briefPath_) return;
    if (deps_.copyText) deps_.copyText(brief_->prompt(target, briefPath_));
    setStatus("Prompt copied for " + std::string(debug_brief::targetLabel(target)) + ".");
}

std::optional<std::string> DebugBriefController::inAppPrompt() const {
    if (!brief_) return std::nullopt;
    return brief_->prompt(AgentTarget::InApp, briefPath_);
}

}  // namespace qv
