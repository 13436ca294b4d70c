/*
 * Checks what was typed into the add-site form and turns it into the site and hook to be saved.
 * The rules are plain functions over the form: a picked repository fills fields, localProblems()
 * gathers what is wrong without asking the network, and buildSite() and hookToStore() then produce
 * the results. Checking and building share the branch and hook helpers, so both see the same
 * values.
 */
#include "Controllers/Sites/AddSiteForm.h"

#include <glib.h>

#include <utility>

#include "Platform/Core/Http.h"
#include "Platform/Core/Text.h"
#include "Platform/Core/Url.h"
#include "Services/GitHub/GitHubNames.h"

namespace qv {

namespace {

// The piece must not be empty, or the search would match at the same place forever. Each search
// resumes at the erase point, since the tail has moved down to it.
void removeAll(std::string& text, std::string_view piece) {
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at)) {
        text.erase(at, piece.size());
    }
}

// The length of a leading "scheme:" (RFC 3986 letters), or 0. A colon followed by a digit reads
// as a host's port ("localhost:8080"), not as a scheme.
std::size_t schemeLength(std::string_view text) {
    if (text.empty() || !g_ascii_isalpha(text.front())) return 0;
    std::size_t i = 1;
    while (i < text.size() &&
           (g_ascii_isalnum(text[i]) || text[i] == '+' || text[i] == '-' || text[i] == '.')) {
        ++i;
    }
    if (i >= text.size() || text[i] != ':') return 0;
    if (i + 1 < text.size() && g_ascii_isdigit(text[i + 1])) return 0;
    return i;
}

bool isWebScheme(std::string_view scheme) {
    const std::string lower = text::toLower(scheme);
    return lower == "http" || lower == "https";
}

// "gitlab.com", "www.github.com": dotted labels of letters, digits and hyphens.
bool looksLikeHost(std::string_view text) {
    if (text.empty() || text.front() == '.' || text.back() == '.') return false;
    if (text.find('.') == std::string_view::npos || text.find("..") != std::string_view::npos) {
        return false;
    }
    for (char c : text) {
        if (!g_ascii_isalnum(c) && c != '-' && c != '.') return false;
    }
    return true;
}

// "https://gitlab.com/a/b", "www.github.com", "github.com/owner": an address where a name was
// asked for.
bool looksLikeWebAddress(std::string_view typed) {
    std::string text = text::trim(typed);
    if (text.find("://") != std::string::npos) return true;
    if (text.starts_with("www.")) return true;
    // "owner/repo" has no dot before the slash and is not taken for an address. A bare
    // "example.com" is not either, since a repository may well have such a name.
    std::size_t slash = text.find('/');
    return slash != std::string::npos && looksLikeHost(std::string_view(text).substr(0, slash));
}

}  // namespace

std::string_view rawValue(AddSiteSource source) {
    switch (source) {
        case AddSiteSource::Pick:
            return "My Repos";
        case AddSiteSource::Manual:
            return "Manual";
    }
    return "My Repos";
}

namespace add_site_rules {

std::string boundedName(std::string_view name) {
    // Read no further than the kept characters can reach.
    const std::string_view head = name.substr(0, kMaxNameCharacters * 16);
    // Only a name read in full can be returned unchanged; a longer one goes through
    // graphemePrefix(), so the limit counts visible characters, not bytes.
    if (head.size() == name.size() && text::graphemeCount(head) <= kMaxNameCharacters) {
        return std::string(name);
    }
    return text::graphemePrefix(head, kMaxNameCharacters);
}

std::string repoDisplayName(const GitHubRepoSummary& repo) {
    if (repo.homepage && !repo.homepage->empty()) {
        std::string text = *repo.homepage;
        removeAll(text, "https://");
        removeAll(text, "http://");
        const std::size_t first = text.find_first_not_of('/');
        if (first != std::string::npos) {
            const std::size_t last = text.find_last_not_of('/');
            return boundedName(std::string_view(text).substr(first, last - first + 1));
        }
    }
    return boundedName(repo.name);
}

// Overwrites the typed name, owner, repository and branch. The whole repository is kept too,
// because savedLiveURL() can fall back to its homepage.
void applyPick(AddSiteForm& form, const GitHubRepoSummary& repo) {
    form.selectedRepo = repo;
    form.name = repoDisplayName(repo);
    form.owner = repo.owner;
    form.repo = repo.name;
    form.branch = repo.defaultBranch;
    if (repo.homepage) form.liveURL = *repo.homepage;
}

// The branch is not required, as effectiveBranch() fills in for an empty one. Whether owner and
// repository are valid is left to localProblems().
bool canSave(const AddSiteForm& form) {
    return !form.name.empty() && !form.owner.empty() && !form.repo.empty();
}

bool showsHookField(DeploymentType deployment) {
    switch (deployment) {
        case DeploymentType::CloudflarePages:
        case DeploymentType::Vercel:
        case DeploymentType::Netlify:
            return true;
        case DeploymentType::GithubPages:
        case DeploymentType::SshFtp:
            return false;
    }
    return false;
}

// Checking and building both go through here, so the branch that was checked is the one saved.
std::string effectiveBranch(const AddSiteForm& form) {
    return form.branch.empty() ? std::string("main") : form.branch;
}

std::optional<std::string> savedLiveURL(const AddSiteForm& form) {
    std::string typed = text::trim(form.liveURL);
    if (!typed.empty()) {
        const std::size_t scheme = schemeLength(typed);
        if (scheme > 0 && isWebScheme(std::string_view(typed).substr(0, scheme))) {
            for (std::size_t i = 0; i < scheme; ++i) typed[i] = g_ascii_tolower(typed[i]);
        }
        return typed;
    }
    if (form.selectedRepo && form.selectedRepo->homepage) return *form.selectedRepo->homepage;
    return std::nullopt;
}

// Copies without checking, so the form must have passed localProblems() first. The hook is left
// out of the site: it goes to the keyring by way of hookToStore().
SiteWorkspace buildSite(const AddSiteForm& form, Uuid id) {
    SiteWorkspace site;
    site.id = id;
    site.name = form.name;
    site.gitOwner = form.owner;
    site.gitRepo = form.repo;
    site.gitBranch = effectiveBranch(form);
    site.githubCredentialID = form.selectedCredentialID;
    site.techStack = form.techStack;
    site.deployment = form.deployment;
    site.defaultModel = form.defaultModel;
    site.customRules = form.customRules;
    site.siteProfile = std::nullopt;
    if (auto live = savedLiveURL(form)) site.deploymentConfig["liveURL"] = *live;
    site.accentHex = form.accentHex;
    site.memory.clear();
    return site;
}

// A bad hook is still returned where the field is shown, so that localProblems() can report it;
// blank text counts as no hook.
std::optional<std::string> hookToStore(const AddSiteForm& form) {
    std::string hook = text::trim(form.deployHookURL);
    if (hook.empty()) return std::nullopt;
    // Hidden behind a host without hooks, the field can be neither seen nor mended: a hook that
    // would not pass its check there is dropped rather than stored or held against saving.
    if (!showsHookField(form.deployment) && hookProblem(hook)) return std::nullopt;
    return hook;
}

// Expects text already trimmed, as nothing is trimmed here. It must parse with a host and also
// pass checkCredentialUrl().
std::optional<std::string> hookProblem(std::string_view trimmedHook) {
    const auto parts = parseUrl(trimmedHook);
    const bool hasHost = parts && !parts->host.empty();
    if (!hasHost || !checkCredentialUrl(trimmedHook)) return std::string(kBadHook);
    return std::nullopt;
}

std::optional<std::string> liveURLProblem(std::string_view typed) {
    std::string text = text::trim(typed);
    const std::size_t scheme = schemeLength(text);
    if (scheme > 0 && !isWebScheme(std::string_view(text).substr(0, scheme))) {
        return std::string(kBadLiveURL);
    }
    return std::nullopt;
}

// Gathers the problems together instead of stopping at the first; an empty list means the form may
// go on to the remote checks.
std::vector<std::string> localProblems(const AddSiteForm& form) {
    std::vector<std::string> problems;
    if (looksLikeWebAddress(form.owner) || looksLikeWebAddress(form.repo)) {
        problems.emplace_back(kWebAddress);
    } else {
        if (!github_names::isValidOwner(form.owner)) problems.emplace_back(kBadOwner);
        if (!github_names::isValidRepo(form.repo)) problems.emplace_back(kBadRepo);
    }
    const std::string branch = effectiveBranch(form);
    if (!github_names::isValidBranch(branch)) {
        problems.push_back("\"" + branch + "\" isn't a valid branch name.");
    }
    if (auto problem = liveURLProblem(form.liveURL)) problems.push_back(*problem);
    // Checked only where the field is shown.
    if (showsHookField(form.deployment)) {
        if (auto hook = hookToStore(form)) {
            if (auto problem = hookProblem(*hook)) problems.push_back(*problem);
        }
    }
    return problems;
}

// GitHub answers 404 for a private repository the token cannot see as well as for a missing one,
// so the text names both.
std::string repositoryNotFound(std::string_view owner, std::string_view repo) {
    return "Repository " + std::string(owner) + "/" + std::string(repo) +
           " wasn't found, or this account can't reach it.";
}

std::string branchNotFound(std::string_view branch, std::string_view owner, std::string_view repo) {
    return "Branch \"" + std::string(branch) + "\" doesn't exist in " + std::string(owner) + "/" +
           std::string(repo) + ".";
}

// Gives help for exactly the hosts where showsHookField() is true; a new host has to be added to
// both switches.
std::optional<DeployHookHelp> deployHookHelp(DeploymentType deployment) {
    const std::string title = "Deploy hook for " + std::string(rawValue(deployment));
    switch (deployment) {
        case DeploymentType::CloudflarePages:
            return DeployHookHelp{title,
                                  "Cloudflare dashboard → Workers & Pages → your project → "
                                  "Settings → Builds → Deploy Hooks.",
                                  "Open Cloudflare", "https://dash.cloudflare.com/"};
        case DeploymentType::Vercel:
            return DeployHookHelp{title, "Vercel → Project → Settings → Git → Deploy Hooks.",
                                  "Open Vercel", "https://vercel.com/dashboard"};
        case DeploymentType::Netlify:
            return DeployHookHelp{
                title, "Netlify → Site → Site configuration → Build & deploy → Build hooks.",
                "Open Netlify", "https://app.netlify.com/"};
        case DeploymentType::GithubPages:
        case DeploymentType::SshFtp:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace add_site_rules

}  // namespace qv
