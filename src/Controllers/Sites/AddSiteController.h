#pragma once

#include <sigc++/signal.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Controllers/Sites/AddSiteForm.h"
#include "Models/AccountOption.h"
#include "Platform/Core/Cancellable.h"

namespace qv {

class HttpClient;
class SettingsStore;
class TokenPresence;

// The add-site sheet's form and work: the repository list of the chosen account, picking, and
// saving after every check has passed. Main thread only; create with `create`. The sheet calls
// `close()` when it goes away, which stops its loads and a save that has not yet stored anything.
class AddSiteController : public std::enable_shared_from_this<AddSiteController> {
public:
    struct Dependencies {
        std::shared_ptr<SettingsStore> settings;
        std::shared_ptr<TokenPresence> tokens;
        std::string gitHubBaseURL;
        std::shared_ptr<HttpClient> http;
    };

    static std::shared_ptr<AddSiteController> create(Dependencies dependencies);
    ~AddSiteController();

    const AddSiteForm& form() const { return form_; }

    // From the cached token state: the chosen account has a non-empty token. False until known.
    bool hasToken() const;
    // No default token and no account chosen yet, while a stored account has a token: the sheet
    // asks for a choice rather than saying there is no token.
    bool awaitsAccountChoice() const;
    // "Default account" when a default token is stored, then every stored account.
    std::vector<AccountOption> accountOptions() const;

    // The sheet is on screen: the list loads in "My Repos".
    void appeared();
    // The user asks for the list: without a token to list with, the form says why. A load of
    // its own accord (the sheet appearing, a switch of source) says so only once an account is
    // chosen, since before that the account picker or the token banner already says what to do.
    void loadRepos();
    void setSource(AddSiteSource source);
    void setCredential(std::optional<Uuid> account);
    void pick(const GitHubRepoSummary& repo);

    void setName(std::string value);
    void setOwner(std::string value);
    void setRepo(std::string value);
    void setBranch(std::string value);
    void setTechStack(TechStack value);
    void setDeployment(DeploymentType value);
    void setLiveURL(std::string value);
    void setDefaultModel(std::string value);
    void setCustomRules(std::string value);
    void setDeployHookURL(std::string value);
    void setAccent(std::optional<std::string> hex);

    bool canSave() const { return add_site_rules::canSave(form_); }
    bool isSaving() const { return saving_; }
    // Why the last "Add Website" stopped; empty when it has not or when it went through.
    const std::vector<std::string>& problems() const { return problems_; }

    // Checks the form, asks GitHub for the repository and branch when a token is at hand, stores
    // the hook, then adds the site. Any failure leaves the settings and the keyring unchanged.
    void save();
    void close();

    // Emitted after every change of the form or of the state around it.
    sigc::signal<void()>& signalChanged() { return changed_; }
    // Emitted once the site has been added; the sheet then closes itself.
    sigc::signal<void()>& signalSaved() { return saved_; }

    const std::shared_ptr<SettingsStore>& settings() const { return deps_.settings; }

private:
    explicit AddSiteController(Dependencies dependencies);

    struct Access;
    void load(bool asked);
    void changed();
    void finishSave(std::vector<std::string> problems);

    Dependencies deps_;
    AddSiteForm form_;
    std::uint64_t loadGeneration_ = 0;
    Cancellable loadCancel_;
    Cancellable saveCancel_;
    bool saving_ = false;
    bool closed_ = false;
    std::vector<std::string> problems_;
    sigc::signal<void()> changed_;
    sigc::signal<void()> saved_;
    sigc::connection tokenChanges_;
};

}  // namespace qv
