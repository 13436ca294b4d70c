/*
 * Holds the add-site form, loads the repository list and carries a save from the first check to
 * the stored site. Setters change the form and announce it; a new source or account also reloads
 * the list when it is in view. Loading and saving are detached coroutines that hold the controller
 * only weakly while they wait, then check whether their result is still wanted. A generation
 * number decides which load may write, and saving_ and closed_ keep a second or late save from
 * starting.
 */
#include "Controllers/Sites/AddSiteController.h"

#include <utility>

#include "Controllers/Shared/TokenPresence.h"
#include "Platform/Core/Keychain.h"
#include "Services/Deploy/DeploymentService.h"
#include "Services/GitHub/GitHubClient.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Settings/SettingsStoreOperations.h"

namespace qv {

namespace {

// Only an HTTP 404 is a definite no; being offline, rate limited or failing otherwise gives false
// and so does not stop a save.
bool isNotFound(const Result<GitHubClient::Reply, GitHubError>& reply) {
    return !reply && reply.error().kind == GitHubError::Kind::Http && reply.error().status == 404;
}

}  // namespace

// Coroutines as static members of a nested type: they can reach the controller's private state,
// yet take a weak pointer instead of this, which could dangle across a wait.
struct AddSiteController::Access {
    static Task<void> load(std::weak_ptr<AddSiteController> weak, std::uint64_t ticket,
                           std::optional<Uuid> account, bool asked, Cancellable cancel) {
        auto self = weak.lock();
        if (!self) co_return;
        std::shared_ptr<Keychain> keychain = self->deps_.settings->keychain();
        const std::string baseURL = self->deps_.gitHubBaseURL;
        std::shared_ptr<HttpClient> http = self->deps_.http;
        // Released before the wait, so a slow keyring read does not keep a discarded controller
        // alive; the client's inputs were copied above.
        self.reset();

        auto read = keychain->getAsync(Keychain::githubTokenKey(account));
        std::optional<std::string> token = co_await std::move(read);
        self = weak.lock();
        // A later load (another account, a refresh) owns the list and the loading state now.
        if (!self || self->loadGeneration_ != ticket) co_return;
        if (!token || token->empty()) {
            self->form_.repos.clear();
            // A superseded load may have left this true, as it returns without touching the form.
            self->form_.isLoadingRepos = false;
            if (account || asked) {
                self->form_.loadError = std::string(add_site_rules::kNoTokenForList);
            } else {
                self->form_.loadError.reset();
            }
            self->changed();
            co_return;
        }
        self->form_.isLoadingRepos = true;
        self->form_.loadError.reset();
        self->changed();
        self.reset();

        GitHubClient client(std::move(*token), baseURL, std::move(http));
        auto list = client.listRepos(cancel);
        auto repos = co_await std::move(list);
        self = weak.lock();
        if (!self || self->loadGeneration_ != ticket) co_return;
        if (repos) {
            self->form_.repos = std::move(*repos);
            if (self->form_.repos.empty()) {
                self->form_.loadError = std::string(add_site_rules::kNoRepositories);
            }
        } else {
            self->form_.loadError = userMessage(repos.error());
        }
        self->form_.isLoadingRepos = false;
        self->changed();
    }

    // The order matters: the remote checks come first, then the hook is written, and the site is
    // added last, so a refusal at any step leaves no site behind. Controller and settings are held
    // weakly, but the keychain strongly, because a hook may have to be removed after the
    // controller is gone.
    static Task<void> save(std::weak_ptr<AddSiteController> weak,
                           std::weak_ptr<SettingsStore> settings,
                           std::shared_ptr<Keychain> keychain, std::string baseURL,
                           std::shared_ptr<HttpClient> http, SiteWorkspace site,
                           std::optional<std::string> hook, Cancellable cancel) {
        auto lookUp = settings_store_operations::resolvedGitHubTokenAsync(settings, site);
        std::optional<std::string> token = co_await std::move(lookUp);
        // Cancellation comes from close() or the destructor, after which no save can start, so
        // saving_ need not be lowered on these exits.
        if (cancel.isCancelled()) co_return;
        // Without a token nothing can be asked, and the save goes on with the local checks alone.
        if (token && !token->empty()) {
            GitHubClient client(std::move(*token), baseURL, std::move(http));
            auto askRepo = client.repository(site.gitOwner, site.gitRepo, cancel);
            auto repoReply = co_await std::move(askRepo);
            if (cancel.isCancelled()) co_return;
            if (isNotFound(repoReply)) {
                finish(weak, {add_site_rules::repositoryNotFound(site.gitOwner, site.gitRepo)});
                co_return;
            }
            // No answer about the repository (offline, rate limited) does not block the save.
            if (repoReply) {
                auto askBranch = client.branch(site.gitOwner, site.gitRepo, site.gitBranch, cancel);
                auto branchReply = co_await std::move(askBranch);
                if (cancel.isCancelled()) co_return;
                if (isNotFound(branchReply)) {
                    finish(weak, {add_site_rules::branchNotFound(site.gitBranch, site.gitOwner,
                                                                 site.gitRepo)});
                    co_return;
                }
            }
        }
        const std::string hookKey = DeploymentService::hookKey(site.id);
        if (hook) {
            // Moving the text out leaves the optional engaged, so the later test of hook still
            // tells that one was written.
            auto write = keychain->store()->write(hookKey, std::move(*hook));
            auto written = co_await std::move(write);
            if (!written) {
                finish(weak, {std::string(add_site_rules::kHookNotStored)});
                co_return;
            }
        }
        auto self = weak.lock();
        auto store = settings.lock();
        // There is no plain cancellation exit after the write: leaving from here on must also take
        // the hook back.
        if (!self || self->closed_ || !store) {
            // Closed while the hook was being written: the site is not added, so neither is its
            // hook kept.
            if (hook) detach(forget(keychain, hookKey));
            co_return;
        }
        settings_store_operations::addWorkspace(*store, std::move(site));
        self->saving_ = false;
        self->problems_.clear();
        self->changed();
        // The strong self taken above keeps the controller alive here even if a handler drops the
        // sheet's last reference.
        self->saved_.emit();
    }

    // Takes its own copies, since the save that starts it returns at once. The result of the
    // removal is dropped, as that save is already over.
    static Task<void> forget(std::shared_ptr<Keychain> keychain, std::string key) {
        auto remove = keychain->store()->remove(std::move(key));
        (void)co_await std::move(remove);
    }

    static void finish(const std::weak_ptr<AddSiteController>& weak,
                       std::vector<std::string> problems) {
        if (auto self = weak.lock()) self->finishSave(std::move(problems));
    }
};

// The token signal is connected here and not in the constructor, because a weak pointer can be had
// only once a shared_ptr owns the object. load() and save() need that ownership too, for
// weak_from_this().
std::shared_ptr<AddSiteController> AddSiteController::create(Dependencies dependencies) {
    std::shared_ptr<AddSiteController> controller(new AddSiteController(std::move(dependencies)));
    if (controller->deps_.tokens) {
        std::weak_ptr<AddSiteController> weak = controller;
        controller->tokenChanges_ = controller->deps_.tokens->signalChanged().connect([weak] {
            if (auto self = weak.lock()) self->changed();
        });
    }
    return controller;
}

AddSiteController::AddSiteController(Dependencies dependencies) : deps_(std::move(dependencies)) {}

AddSiteController::~AddSiteController() {
    tokenChanges_.disconnect();
    loadCancel_.cancel();
    saveCancel_.cancel();
}

bool AddSiteController::hasToken() const {
    return deps_.tokens && deps_.tokens->hasToken(form_.selectedCredentialID);
}

// With no default token, account A empty and account B holding a token, the loop passes A and
// returns true at B; choosing either account then makes the answer false.
bool AddSiteController::awaitsAccountChoice() const {
    if (!deps_.tokens || form_.selectedCredentialID || deps_.tokens->hasToken(std::nullopt)) {
        return false;
    }
    for (const GitHubCredential& account : deps_.settings->githubAccounts()) {
        if (deps_.tokens->hasToken(account.id)) return true;
    }
    return false;
}

std::vector<AccountOption> AddSiteController::accountOptions() const {
    std::vector<AccountOption> options;
    if (deps_.tokens && deps_.tokens->hasToken(std::nullopt)) {
        options.push_back(AccountOption{std::nullopt, "Default account"});
    }
    for (const GitHubCredential& account : deps_.settings->githubAccounts()) {
        options.push_back(AccountOption{account.id, account.displayName()});
    }
    return options;
}

void AddSiteController::appeared() {
    if (form_.source == AddSiteSource::Pick) load(false);
}

void AddSiteController::loadRepos() { load(true); }

void AddSiteController::load(bool asked) {
    if (closed_) return;
    // Only the newest load may write the list: an older account's slower answer must not show
    // repositories the chosen account cannot reach.
    loadCancel_.cancel();
    loadCancel_ = Cancellable();
    // Cancelling alone is not enough, as the keyring read takes no cancellable. Say the first load
    // holds ticket 1 and a new account starts ticket 2: when the first read returns, 1 differs
    // from 2 and its result is dropped.
    const std::uint64_t ticket = ++loadGeneration_;
    detach(Access::load(weak_from_this(), ticket, form_.selectedCredentialID, asked, loadCancel_));
}

void AddSiteController::setSource(AddSiteSource source) {
    if (form_.source == source) return;
    form_.source = source;
    changed();
    if (source == AddSiteSource::Pick) load(false);
}

void AddSiteController::setCredential(std::optional<Uuid> account) {
    if (form_.selectedCredentialID == account) return;
    form_.selectedCredentialID = account;
    changed();
    // In Manual the list is out of view; switching back to Pick loads it for the account chosen
    // here.
    if (form_.source == AddSiteSource::Pick) load(false);
}

void AddSiteController::pick(const GitHubRepoSummary& repo) {
    add_site_rules::applyPick(form_, repo);
    changed();
}

void AddSiteController::setName(std::string value) {
    form_.name = add_site_rules::boundedName(value);
    changed();
}

void AddSiteController::setOwner(std::string value) {
    form_.owner = std::move(value);
    changed();
}

void AddSiteController::setRepo(std::string value) {
    form_.repo = std::move(value);
    changed();
}

void AddSiteController::setBranch(std::string value) {
    form_.branch = std::move(value);
    changed();
}

void AddSiteController::setTechStack(TechStack value) {
    form_.techStack = value;
    changed();
}

void AddSiteController::setDeployment(DeploymentType value) {
    form_.deployment = value;
    changed();
}

void AddSiteController::setLiveURL(std::string value) {
    form_.liveURL = std::move(value);
    changed();
}

void AddSiteController::setDefaultModel(std::string value) {
    form_.defaultModel = std::move(value);
    changed();
}

void AddSiteController::setCustomRules(std::string value) {
    form_.customRules = std::move(value);
    changed();
}

void AddSiteController::setDeployHookURL(std::string value) {
    form_.deployHookURL = std::move(value);
    changed();
}

void AddSiteController::setAccent(std::optional<std::string> hex) {
    form_.accentHex = std::move(hex);
    changed();
}

void AddSiteController::save() {
    if (closed_ || saving_ || !canSave()) return;
    std::vector<std::string> problems = add_site_rules::localProblems(form_);
    if (!problems.empty()) {
        problems_ = std::move(problems);
        changed();
        return;
    }
    problems_.clear();
    // Raised before the save starts, since the save itself lowers it; the other order could leave
    // it stuck at true if the save finished at once.
    saving_ = true;
    changed();
    saveCancel_ = Cancellable();
    // The site and the hook are built from the form now, so edits made while the checks run do not
    // reach this save.
    detach(Access::save(weak_from_this(), deps_.settings, deps_.settings->keychain(),
                        deps_.gitHubBaseURL, deps_.http,
                        add_site_rules::buildSite(form_, Uuid::generate()),
                        add_site_rules::hookToStore(form_), saveCancel_));
}

void AddSiteController::close() {
    // Nothing sets this back, so a closed controller starts no further load or save. A save
    // already past its cancellation checks still finds it set and takes back the hook.
    closed_ = true;
    loadCancel_.cancel();
    saveCancel_.cancel();
}

void AddSiteController::changed() { changed_.emit(); }

void AddSiteController::finishSave(std::vector<std::string> problems) {
    saving_ = false;
    problems_ = std::move(problems);
    changed();
}

}  // namespace qv
