#pragma once

#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Controllers/Settings/SettingsLine.h"
#include "DesignSystem/Theme.h"
#include "Platform/Core/Task.h"
#include "Platform/Core/Uuid.h"

namespace qv {

class HttpClient;
class SettingsStore;

// One row of the accounts card: the default token or a stored account.
struct AccountRow {
    std::string id;               // "default", or the account's UUID text
    std::optional<Uuid> account;  // none for the default token
    std::string title;
    std::string subtitle;
    std::string statusLabel;
    ThemeToken tint = ThemeToken::Accent;
    std::string removeLabel;

    // Names the button after the row, so that several "Remove" buttons can be told apart.
    std::string removeAccessibleLabel() const { return removeLabel + " " + title; }

    bool operator==(const AccountRow&) const = default;
};

// The GitHub tab: the account rows, the add form's state and its three actions. One controller
// lives as long as its page; the work an action starts holds the stores, not the controller, so a
// verification finishes (and stores the account) after the page is gone, and only its message
// is dropped. Main thread only; create with `create`.
class GitHubAccountsController : public std::enable_shared_from_this<GitHubAccountsController>,
                                 public sigc::trackable {
public:
    struct Dependencies {
        std::shared_ptr<SettingsStore> settings;
        std::shared_ptr<HttpClient> http;
        std::string gitHubBaseURL;
    };

    // A token a secret-store header could not carry as it is (a pasted line break).
    static constexpr const char* kUnusableToken =
        "This token contains a line break or another control character. Paste it again "
        "without them.";

    // Reads the token state afresh in the background; the rows follow when it arrives.
    static std::shared_ptr<GitHubAccountsController> create(Dependencies dependencies);

    // From the cached token state: the default token first, then the accounts in stored order.
    static std::vector<AccountRow> rows(const SettingsStore& settings);
    std::vector<AccountRow> rows() const { return rows(*deps_.settings); }
    // The number the Accounts section shows; equals the number of rows.
    size_t accountCount() const;

    const std::string& newLabel() const { return newLabel_; }
    const std::string& newToken() const { return newToken_; }
    void setNewLabel(std::string text);
    void setNewToken(std::string text);

    bool canVerify() const;
    bool verifying() const { return verifying_; }
    // The message under the form, with its symbol and colour; none while there is nothing to say.
    std::optional<SettingsLine> status() const;

    // Checks the token against GitHub and, when it is good, stores it and lists the account.
    void verifyAndAdd();
    // "Clear" on the default row, "Remove" on an account row.
    void remove(const AccountRow& row);

    // The status text for a verified token and whether it reads as a success.
    static std::pair<std::string, bool> addedStatus(std::string_view login,
                                                    const std::vector<std::string>& scopes);

    // Anything shown changed: rows, count, form state or message.
    sigc::signal<void()>& signalChanged() { return changed_; }
    // A verification succeeded: both fields are empty now.
    sigc::signal<void()>& signalFieldsCleared() { return fieldsCleared_; }

private:
    explicit GitHubAccountsController(Dependencies dependencies);
    void setStatus(std::string text, bool ok);

    static Task<void> verify(std::weak_ptr<GitHubAccountsController> page, Dependencies deps,
                             std::string token, std::string label);
    static Task<void> clearDefault(std::weak_ptr<GitHubAccountsController> page,
                                   std::shared_ptr<SettingsStore> settings);
    static Task<void> removeAccount(std::weak_ptr<GitHubAccountsController> page,
                                    std::shared_ptr<SettingsStore> settings, Uuid account,
                                    std::string name);

    Dependencies deps_;
    std::string newLabel_;
    std::string newToken_;
    bool verifying_ = false;
    std::optional<std::string> status_;
    bool statusOK_ = false;
    sigc::signal<void()> changed_;
    sigc::signal<void()> fieldsCleared_;
};

}  // namespace qv
