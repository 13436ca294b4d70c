#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Models/DeploymentType.h"
#include "Models/GitHubRepoSummary.h"
#include "Models/SiteWorkspace.h"
#include "Models/TechStack.h"
#include "Platform/Core/Uuid.h"

namespace qv {

// Where the add-site sheet takes the repository from; the raw value is the segment's text.
enum class AddSiteSource { Pick, Manual };

inline constexpr std::array kAllAddSiteSources{AddSiteSource::Pick, AddSiteSource::Manual};

std::string_view rawValue(AddSiteSource source);

// Everything the add-site sheet holds while it is open; both sources share one set of values.
struct AddSiteForm {
    AddSiteSource source = AddSiteSource::Pick;
    std::vector<GitHubRepoSummary> repos;
    std::optional<GitHubRepoSummary> selectedRepo;
    bool isLoadingRepos = false;
    std::optional<std::string> loadError;
    std::string name;
    std::string owner;
    std::string repo;
    std::string branch = "main";
    TechStack techStack = TechStack::VanillaHTML;
    DeploymentType deployment = DeploymentType::GithubPages;
    std::string liveURL;
    std::string defaultModel;
    std::string customRules;
    std::string deployHookURL;
    std::optional<Uuid> selectedCredentialID;
    std::optional<std::string> accentHex;

    bool operator==(const AddSiteForm&) const = default;
};

namespace add_site_rules {

inline constexpr std::string_view kChooseAccount = "Select a GitHub account";
inline constexpr std::string_view kNoTokenForList =
    "Select a GitHub account with a token (add one in Settings → GitHub).";
inline constexpr std::string_view kNoRepositories = "No repositories found for this account.";
inline constexpr std::string_view kWebAddress =
    "Type the owner and repository names from github.com/OWNER/REPO — other hosts aren't "
    "supported.";
inline constexpr std::string_view kBadOwner =
    "The owner must be a GitHub user or organization name.";
inline constexpr std::string_view kBadRepo = "The repo must be a GitHub repository name.";
inline constexpr std::string_view kBadLiveURL = "The live URL must start with http:// or https://.";
inline constexpr std::string_view kBadHook = "The deploy hook URL must start with https://.";
inline constexpr std::string_view kHookNotStored =
    "Couldn't store the deploy hook in the system keyring.";

// A site's name is shown on every screen: what is typed or filled in keeps this many characters.
inline constexpr std::size_t kMaxNameCharacters = 100;
// The first kMaxNameCharacters characters (grapheme clusters) of `name`.
std::string boundedName(std::string_view name);

// The name a repository is shown and filled in by: its homepage without scheme and outer "/",
// else (also when that leaves nothing) its name; bounded as a typed name is.
std::string repoDisplayName(const GitHubRepoSummary& repo);

// Fills the form from a picked repository; a repository without a homepage keeps the typed live
// address.
void applyPick(AddSiteForm& form, const GitHubRepoSummary& repo);

// Display name, owner and repository are typed (spaces count).
bool canSave(const AddSiteForm& form);

// Only hosts that rebuild on a hook show the hook field.
bool showsHookField(DeploymentType deployment);

// The typed branch, "main" when it was emptied.
std::string effectiveBranch(const AddSiteForm& form);

// The live address as it is saved: trimmed, a web scheme typed in capitals lower-cased; the picked
// repository's homepage when the field is blank; absent when there is neither.
std::optional<std::string> savedLiveURL(const AddSiteForm& form);

// The new site with the given id.
SiteWorkspace buildSite(const AddSiteForm& form, Uuid id);

// The hook to store, trimmed; absent when the field is blank (whatever host is chosen).
std::optional<std::string> hookToStore(const AddSiteForm& form);

// Why a stored hook would be refused: it must be https (plain http only to this machine), since the
// address itself is the credential. Absent when it is fine.
std::optional<std::string> hookProblem(std::string_view trimmedHook);

// Why the live address would be refused: a scheme other than http or https, in any case.
std::optional<std::string> liveURLProblem(std::string_view typed);

// Owner, repository and branch as GitHub names them, and the live address and the hook: every
// problem found without asking GitHub, in the order of the form.
std::vector<std::string> localProblems(const AddSiteForm& form);

// The answers when GitHub says a repository or branch does not exist.
std::string repositoryNotFound(std::string_view owner, std::string_view repo);
std::string branchNotFound(std::string_view branch, std::string_view owner, std::string_view repo);

// "Deploy hook for HOST", with the help and link of that host's dashboard.
struct DeployHookHelp {
    std::string title;
    std::string message;
    std::string linkLabel;
    std::string linkURL;
};
std::optional<DeployHookHelp> deployHookHelp(DeploymentType deployment);

}  // namespace add_site_rules

}  // namespace qv
