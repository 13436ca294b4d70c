/*
 * Builds the account rows from the settings store's token state and runs the add, clear and remove
 * actions as detached coroutines. An action copies what it needs into a static coroutine, which
 * returns to the page through a weak pointer to report. Messages go through setStatus, which also
 * emits the change signal, while row changes arrive through the store's own signal. verifying_
 * must be set before the verification starts and cleared on each way out that still finds the
 * page.
 */
#include "Controllers/Settings/GitHubAccountsController.h"

#include <sigc++/adaptors/track_obj.h>

#include <algorithm>

#include "Models/GitHubCredential.h"
#include "Platform/Core/Keychain.h"
#include "Platform/Core/Text.h"
#include "Services/GitHub/GitHubClient.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Settings/SettingsStoreOperations.h"

namespace qv {
namespace {

namespace ops = settings_store_operations;

}  // namespace

GitHubAccountsController::GitHubAccountsController(Dependencies dependencies)
    : deps_(std::move(dependencies)) {}

std::shared_ptr<GitHubAccountsController> GitHubAccountsController::create(
    Dependencies dependencies) {
    // The constructor is private, so std::make_shared cannot reach it. A shared_ptr has to own the
    // object, since the actions call weak_from_this().
    auto controller = std::shared_ptr<GitHubAccountsController>(
        new GitHubAccountsController(std::move(dependencies)));
    SettingsStore& settings = *controller->deps_.settings;
    // track_obj drops this connection when the controller is destroyed, so the raw pointer is not
    // used after that. Capturing the shared_ptr instead would let the store's signal keep the
    // controller alive.
    settings.signalChanged().connect(sigc::track_obj(
        [raw = controller.get()](SettingsStore::Property property) {
            if (property == SettingsStore::Property::GithubAccounts ||
                property == SettingsStore::Property::GitHubTokenKeys) {
                raw->changed_.emit();
            }
        },
        *controller));
    // A token stored or removed outside the application shows once this read is back.
    ops::refreshGitHubTokens(settings);
    return controller;
}

std::vector<AccountRow> GitHubAccountsController::rows(const SettingsStore& settings) {
    std::vector<AccountRow> out;
    // The default row exists only while its token is stored, whereas a listed account without a
    // token keeps its row and shows a warning. The row's empty account is what remove() tests to
    // tell the two kinds apart.
    if (ops::hasGitHubToken(settings, std::nullopt)) {
        out.push_back(AccountRow{"default", std::nullopt, "Default account",
                                 "Used by sites with no specific account", "Stored token is valid",
                                 Theme::accent, "Clear"});
    }
    for (const GitHubCredential& account : settings.githubAccounts()) {
        const bool stored = ops::hasGitHubToken(settings, account.id);
        out.push_back(
            AccountRow{account.id.str(), account.id, account.displayName(),
                       stored ? "Personal access token stored" : "Token missing",
                       stored ? "Stored token is valid" : "No token stored for this account",
                       stored ? Theme::success : Theme::warning, "Remove"});
    }
    return out;
}

size_t GitHubAccountsController::accountCount() const {
    return ops::accountOptions(*deps_.settings).size();
}

void GitHubAccountsController::setNewLabel(std::string text) {
    newLabel_ = std::move(text);
    changed_.emit();
}

void GitHubAccountsController::setNewToken(std::string text) {
    newToken_ = std::move(text);
    changed_.emit();
}

bool GitHubAccountsController::canVerify() const {
    // A token of nothing but spaces and tabs counts as empty here.
    return !verifying_ && !text::trimSpacesAndTabs(newToken_).empty();
}

std::optional<SettingsLine> GitHubAccountsController::status() const {
    // A removal that finishes during a verification has its message hidden, and the verification's
    // own result then replaces it.
    if (!status_ || verifying_) return std::nullopt;
    if (statusOK_) return SettingsLine{*status_, "checkmark.circle.fill", Theme::success};
    return SettingsLine{*status_, "xmark.circle.fill", Theme::danger};
}

void GitHubAccountsController::setStatus(std::string text, bool ok) {
    status_ = std::move(text);
    statusOK_ = ok;
    changed_.emit();
}

std::pair<std::string, bool> GitHubAccountsController::addedStatus(
    std::string_view login, const std::vector<std::string>& scopes) {
    const std::string who(login);
    if (scopes.empty()) {
        // No scopes means unknown, not refused, so this still reads as a success. Only a non-empty
        // list without an exact "repo" entry fails: {"gist", "repo"} gives true, {"public_repo"}
        // gives false.
        return {"Added " + who +
                    ". Scopes not readable (fine-grained token?) \u2014 write access will be "
                    "confirmed per site.",
                true};
    }
    if (std::find(scopes.begin(), scopes.end(), "repo") != scopes.end()) {
        return {"Added " + who + " \u2014 full repo access.", true};
    }
    return {"Added " + who +
                ", but this token can't push (no `repo` scope). The agent won't be able to "
                "commit \u2014 add a token with `repo`.",
            false};
}

void GitHubAccountsController::verifyAndAdd() {
    if (!canVerify()) return;
    // Set before the coroutine starts, so a second press stops at canVerify() instead of adding
    // the account twice.
    verifying_ = true;
    status_.reset();
    changed_.emit();
    // The coroutine gets its own trimmed copies, so typing in the form during the request does not
    // change what is checked and stored.
    detach(verify(weak_from_this(), deps_, std::string(text::trimSpacesAndTabs(newToken_)),
                  std::string(text::trimSpacesAndTabs(newLabel_))));
}

Task<void> GitHubAccountsController::verify(std::weak_ptr<GitHubAccountsController> page,
                                            Dependencies deps, std::string token,
                                            std::string label) {
    // A header cannot carry a line break: refused here, before any request, and nothing stored.
    if (text::hasControlCharacter(token)) {
        if (auto self = page.lock()) {
            // Cleared before setStatus, because status() returns nothing while verifying_ is set
            // and setStatus is what tells the page to read it.
            self->verifying_ = false;
            self->setStatus(kUnusableToken, false);
        }
        co_return;
    }
    GitHubClient client(token, deps.gitHubBaseURL, deps.http);
    Result<GitHubClient::AccountInfo, GitHubError> info = co_await client.accountInfo();
    // On an error nothing is stored and both fields keep their text, so the user can correct it
    // and try again.
    if (!info) {
        if (auto self = page.lock()) {
            self->verifying_ = false;
            self->setStatus(userMessage(info.error()), false);
        }
        co_return;
    }

    // From here on the account is stored whether or not the page is still there.
    GitHubCredential account;
    account.id = Uuid::generate();
    // A label left blank, or typed as spaces only, arrives here empty and becomes the login.
    account.label = label.empty() ? info->login : label;
    account.login = info->login;
    co_await ops::addGitHubAccount(deps.settings, std::move(account), std::move(token));

    // Locked only after the last co_await, so the coroutine does not keep the page alive while it
    // waits.
    auto self = page.lock();
    if (!self) co_return;
    self->verifying_ = false;
    self->newLabel_.clear();
    self->newToken_.clear();
    self->fieldsCleared_.emit();
    // A token without `repo` has been stored all the same; ok is then false, and the message shows
    // in the danger colour.
    auto [text, ok] = addedStatus(info->login, info->scopes);
    self->setStatus(std::move(text), ok);
}

void GitHubAccountsController::remove(const AccountRow& row) {
    if (row.account) {
        // The id and title are passed by value, since the coroutine can outlive the row it was
        // started from.
        detach(removeAccount(weak_from_this(), deps_.settings, *row.account, row.title));
    } else {
        detach(clearDefault(weak_from_this(), deps_.settings));
    }
}

Task<void> GitHubAccountsController::clearDefault(std::weak_ptr<GitHubAccountsController> page,
                                                  std::shared_ptr<SettingsStore> settings) {
    co_await ops::setGitHubToken(std::move(settings), "");
    // Set after the await, so the message appears once the store operation has come back.
    if (auto self = page.lock()) self->setStatus("Default token removed.", true);
}

Task<void> GitHubAccountsController::removeAccount(std::weak_ptr<GitHubAccountsController> page,
                                                   std::shared_ptr<SettingsStore> settings,
                                                   Uuid account, std::string name) {
    co_await ops::removeGitHubAccount(std::move(settings), account);
    // The name was taken from the row beforehand, so the message needs no lookup of an account
    // that has just been removed.
    if (auto self = page.lock()) self->setStatus("Removed " + name + ".", true);
}

}  // namespace qv
