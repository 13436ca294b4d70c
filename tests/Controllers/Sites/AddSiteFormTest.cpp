/*
 * Checks the rules behind the add-site form by passing in plain form values and comparing the
 * names, problem texts and finished SiteWorkspace that come out. Two helpers build the inputs, a
 * picked repository and a form that already passes the save check, and the tests then change just
 * the fields they are about. A picked repository counts twice: it fills the form at once, and its
 * homepage is read again when the site is built with a blank live address. Lists and maps are
 * compared whole, so an extra message or a stray config key fails like a missing one.
 */
#include "Controllers/Sites/AddSiteForm.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace add_site_rules;

// The id, owner and branch are fixed, so two calls with the same arguments compare equal. The
// branch is "trunk" so that it can't be mistaken for the "main" that buildSite puts in for an
// empty one.
GitHubRepoSummary repo(std::string name, std::optional<std::string> homepage) {
    GitHubRepoSummary r;
    r.id = 7;
    r.owner = "ana";
    r.name = std::move(name);
    // Reads r.name because the parameter has just been moved from and its content can no longer be
    // relied on.
    r.fullName = "ana/" + r.name;
    r.defaultBranch = "trunk";
    r.homepage = std::move(homepage);
    return r;
}

// Sets the three fields canSave asks for; the others keep the form's own defaults, which a test
// overrides when they matter.
AddSiteForm filled() {
    AddSiteForm form;
    form.name = "Blog";
    form.owner = "ana";
    form.repo = "blog";
    return form;
}

TEST(AddSiteFormTest, DisplayNameOfARepository) {
    struct Case {
        std::optional<std::string> homepage;
        const char* expected;
    } cases[] = {
        {"https://ana.dev/", "ana.dev"},
        {"http://ana.dev/blog//", "ana.dev/blog"},
        {"//ana.dev", "ana.dev"},
        {"https://", "site"},  // nothing left: the name
        {"", "site"},
        {std::nullopt, "site"},
    };
    for (const auto& c : cases) {
        // An absent homepage is traced as "none" and an empty one as nothing, which tells the last
        // two rows apart in a failure.
        SCOPED_TRACE(c.homepage.value_or("none"));
        EXPECT_EQ(repoDisplayName(repo("site", c.homepage)), c.expected);
    }
}

TEST(AddSiteFormTest, PickingFillsTheFormAndKeepsATypedAddressWithoutAHomepage) {
    AddSiteForm form;
    form.liveURL = "typed.example";
    // Marks a field that a pick has no value for, to show that applyPick leaves it alone.
    form.defaultModel = "kept";
    applyPick(form, repo("blog", std::nullopt));
    EXPECT_EQ(form.name, "blog");
    EXPECT_EQ(form.owner, "ana");
    EXPECT_EQ(form.repo, "blog");
    EXPECT_EQ(form.branch, "trunk");
    EXPECT_EQ(form.liveURL, "typed.example");
    EXPECT_EQ(form.defaultModel, "kept");
    // The whole summary must stay with the form, since savedLiveURL falls back on its homepage
    // later.
    EXPECT_EQ(form.selectedRepo, repo("blog", std::nullopt));

    // A second pick replaces the first. The name is the shortened homepage, while the live address
    // takes the homepage exactly, with its scheme and last slash, over the typed text.
    applyPick(form, repo("site", "https://ana.dev/"));
    EXPECT_EQ(form.name, "ana.dev");
    EXPECT_EQ(form.liveURL, "https://ana.dev/");
}

// The changes pile up on one form: when the repository is cleared the name is already blanks and
// the branch empty, so the last answer turns on the repository alone. Whether the owner and
// repository are well formed is left to localProblems.
TEST(AddSiteFormTest, SaveNeedsNameOwnerAndRepoTypedAsTheyStand) {
    AddSiteForm form = filled();
    EXPECT_TRUE(canSave(form));
    form.name = "   ";  // spaces count
    EXPECT_TRUE(canSave(form));
    form.branch.clear();  // the branch is not required
    EXPECT_TRUE(canSave(form));
    form.repo.clear();
    EXPECT_FALSE(canSave(form));
}

TEST(AddSiteFormTest, BuildsTheSiteFromTheForm) {
    AddSiteForm form = filled();
    form.branch.clear();
    // The name, model and rules carry outer blanks or a line break on purpose: a trim anywhere in
    // buildSite would change them and fail the checks below.
    form.name = "  Blog  ";
    form.techStack = TechStack::Astro;
    form.deployment = DeploymentType::Vercel;
    form.defaultModel = " m ";
    form.customRules = "rule\n";
    form.accentHex = "#34C759";
    form.selectedCredentialID = Uuid::generate();
    const Uuid id = Uuid::generate();
    SiteWorkspace site = buildSite(form, id);
    EXPECT_EQ(site.id, id);
    EXPECT_EQ(site.name, "  Blog  ");
    // An empty branch in the form becomes "main" in the site.
    EXPECT_EQ(site.gitBranch, "main");
    EXPECT_EQ(site.githubCredentialID, form.selectedCredentialID);
    EXPECT_EQ(site.techStack, TechStack::Astro);
    EXPECT_EQ(site.deployment, DeploymentType::Vercel);
    EXPECT_EQ(site.defaultModel, " m ");
    EXPECT_EQ(site.customRules, "rule\n");
    EXPECT_EQ(site.accentHex, "#34C759");
    // With no address typed and no repository picked, the liveURL key is left out instead of
    // stored empty. That matters to previewURL, where a present but empty liveURL hides the "url"
    // key.
    EXPECT_TRUE(site.deploymentConfig.empty());
    EXPECT_TRUE(site.memory.empty());
    EXPECT_EQ(site.siteProfile, std::nullopt);
}

TEST(AddSiteFormTest, LiveAddressAsSaved) {
    struct Case {
        const char* typed;
        std::optional<std::string> pickedHomepage;
        std::optional<std::string> expected;
    } cases[] = {
        {"  https://ana.dev \n", std::nullopt, "https://ana.dev"},
        {"HTTPS://Ana.dev/X", std::nullopt, "https://Ana.dev/X"},
        {"Http://ana.dev", std::nullopt, "http://ana.dev"},
        {"ana.dev", std::nullopt, "ana.dev"},
        {"   ", "https://home.example", "https://home.example"},
        {"typed.example", "https://home.example", "typed.example"},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        AddSiteForm form = filled();
        form.liveURL = c.typed;
        // Sets the repository directly because applyPick would also copy the homepage over the
        // typed text of the row.
        if (c.pickedHomepage) form.selectedRepo = repo("x", c.pickedHomepage);
        EXPECT_EQ(savedLiveURL(form), c.expected);
        SiteWorkspace site = buildSite(form, Uuid::generate());
        if (c.expected) {
            EXPECT_EQ(site.deploymentConfig,
                      (std::map<std::string, std::string>{{"liveURL", *c.expected}}));
        } else {
            EXPECT_TRUE(site.deploymentConfig.empty());
        }
    }
}

// hookToStore goes by the trimmed value and its check, not by the chosen host, so a good hook
// survives a switch to a host that doesn't show the field.
TEST(AddSiteFormTest, HookIsStoredWhateverTheHostWhenNotBlank) {
    AddSiteForm form = filled();
    form.deployment = DeploymentType::GithubPages;  // the field is hidden now
    form.deployHookURL = "  https://hooks.example/x \t";
    EXPECT_EQ(hookToStore(form), "https://hooks.example/x");
    form.deployHookURL = " \t ";
    EXPECT_EQ(hookToStore(form), std::nullopt);

    // A hook that fails its check, typed for Netlify and then hidden by choosing GitHub Pages:
    // no message about a field the user cannot see, and nothing unsafe stored.
    form.deployment = DeploymentType::Netlify;
    form.deployHookURL = "http://example.com/h";
    EXPECT_EQ(localProblems(form), std::vector<std::string>{std::string(kBadHook)});
    form.deployment = DeploymentType::GithubPages;
    EXPECT_EQ(localProblems(form), std::vector<std::string>{});
    EXPECT_EQ(hookToStore(form), std::nullopt);

    // Runs over the whole list of hosts, so one added there must be placed on the right side of
    // hookHost, and its field and its help must agree.
    for (DeploymentType type : kAllDeploymentTypes) {
        SCOPED_TRACE(rawValue(type));
        const bool hookHost = type == DeploymentType::CloudflarePages ||
                              type == DeploymentType::Vercel || type == DeploymentType::Netlify;
        EXPECT_EQ(showsHookField(type), hookHost);
        auto help = deployHookHelp(type);
        EXPECT_EQ(help.has_value(), hookHost);
        if (help) {
            EXPECT_EQ(help->title, "Deploy hook for " + std::string(rawValue(type)));
        }
    }
}

// A web address as owner or repository gives one message of its own, while "../x" with ".." gives
// both the owner and the repository message, in that order. An empty branch passes because
// buildSite fills it in. The live address may be plain http or have no scheme, even
// "localhost:4000", where the colon only starts a port; a hook must be https with a host, apart
// from http to 127.0.0.1.
TEST(AddSiteFormTest, ChecksBeforeSaving) {
    struct Case {
        const char* owner;
        const char* repo;
        const char* branch;
        const char* liveURL;
        const char* hook;
        std::vector<std::string> expected;
    } cases[] = {
        {"ana", "blog", "", "", "", {}},
        {"ana", "my.site_2", "feature/x", "http://localhost:8080", "https://h.example/x", {}},
        {"https://gitlab.com/a/b", "b", "main", "", "", {std::string(kWebAddress)}},
        {"a", "gitlab.com/a/b", "main", "", "", {std::string(kWebAddress)}},
        {"www.github.com", "b", "main", "", "", {std::string(kWebAddress)}},
        {"../x", "..", "main", "", "", {std::string(kBadOwner), std::string(kBadRepo)}},
        {" ana", "blog", "main", "", "", {std::string(kBadOwner)}},
        {"ana", "blog", "-x", "", "", {"\"-x\" isn't a valid branch name."}},
        {"ana", "blog", "a..b", "", "", {"\"a..b\" isn't a valid branch name."}},
        {"ana", "blog", "main", "ftp://ana.dev", "", {std::string(kBadLiveURL)}},
        {"ana", "blog", "main", "javascript:alert(1)", "", {std::string(kBadLiveURL)}},
        {"ana", "blog", "main", "localhost:4000", "", {}},
        {"ana", "blog", "main", "", "http://example.com/h", {std::string(kBadHook)}},
        {"ana", "blog", "main", "", "http://127.0.0.1:9/h", {}},
        {"ana", "blog", "main", "", "HTTPS://hooks.example/h", {}},
        {"ana", "blog", "main", "", "https://", {std::string(kBadHook)}},
        {"ana", "blog", "main", "", "hooks.example/h", {std::string(kBadHook)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.owner) + " " + c.repo + " " + c.branch + " " + c.liveURL + " " +
                     c.hook);
        AddSiteForm form = filled();
        form.owner = c.owner;
        form.repo = c.repo;
        form.branch = c.branch;
        form.liveURL = c.liveURL;
        form.deployHookURL = c.hook;
        // On a host that hides the field localProblems says nothing about the hook, and the bad
        // hook rows would come back empty.
        form.deployment = DeploymentType::Vercel;  // a host whose hook field is shown
        EXPECT_EQ(localProblems(form), c.expected);
    }
}

TEST(AddSiteFormTest, NotFoundTexts) {
    EXPECT_EQ(repositoryNotFound("ana", "blog"),
              "Repository ana/blog wasn't found, or this account can't reach it.");
    // The branch comes first here, before owner and repository; swapped arguments would show only
    // in the text.
    EXPECT_EQ(branchNotFound("nope", "ana", "blog"), "Branch \"nope\" doesn't exist in ana/blog.");
}

// A site name is bounded where it enters: typed, or filled in from a repository's homepage.
TEST(AddSiteFormTest, ASiteNameIsBoundedOnInput) {
    const std::size_t limit = kMaxNameCharacters;
    // Four code points in 14 bytes, so a limit that counted bytes or code points would split it.
    const std::string flag = "\U0001F3F3\uFE0F\u200D\U0001F308";  // one character
    struct Case {
        const char* name;
        std::string typed;
        std::string kept;
    } cases[] = {
        {"short, whole", "Acme Store", "Acme Store"},
        {"exactly the limit", std::string(limit, 'n'), std::string(limit, 'n')},
        {"a megabyte", std::string(1 << 20, 'n'), std::string(limit, 'n')},
        {"joined emoji are whole characters", std::string(limit - 1, 'n') + flag + flag,
         std::string(limit - 1, 'n') + flag},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In the emoji row the first flag is character number limit, so it is kept whole and the
        // second is dropped whole.
        EXPECT_EQ(boundedName(c.typed), c.kept);
    }
    AddSiteForm form;
    // The name is cut after the scheme is removed, which is why only letters of the host are left
    // in it.
    applyPick(form, repo("site", "https://" + std::string(1 << 20, 'h') + ".example/"));
    EXPECT_EQ(form.name, std::string(limit, 'h'));
    EXPECT_EQ(form.liveURL, "https://" + std::string(1 << 20, 'h') + ".example/")
        << "the address is kept whole";
}

}  // namespace
}  // namespace qv
