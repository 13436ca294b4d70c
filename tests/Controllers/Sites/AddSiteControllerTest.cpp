/*
 * Drives the controller of the sheet that adds a site against a local fake server, a temporary
 * settings file and an in-memory keyring. A test puts tokens in the keyring and answers in the
 * server, creates the controller, sets its fields and then waits for the asynchronous result with
 * spinUntil. The first tests cover loading the repository list, the later ones saving. Saving
 * checks the repository and then the branch, stores the deploy hook and adds the site. A refused
 * or abandoned save must leave nothing behind in the settings or the keyring.
 */
#include "Controllers/Sites/AddSiteController.h"

#include <gtest/gtest.h>

#include <fstream>

#include "Controllers/Shared/TokenPresence.h"
#include "Platform/Core/Http.h"
#include "Services/Deploy/DeploymentService.h"
#include "Services/Settings/SettingsStore.h"
#include "Support/FakeServer.h"
#include "Support/RunUntilDone.h"
#include "Support/TempDir.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::FakeRequest;
using test::FakeResponse;
using test::FakeServer;

// Builds a repository list as GitHub answers it, with ids counted from 1, the owner "ana" and the
// default branch "trunk". Names go into the JSON unescaped, so they must be plain text without
// quotes or backslashes. An empty list gives "[]".
std::string reposJson(std::vector<std::string> names) {
    std::string out = "[";
    int id = 1;
    for (const auto& name : names) {
        if (out.size() > 1) out += ",";
        out += R"({"id":)" + std::to_string(id++) + R"(,"name":")" + name +
               R"(","full_name":"ana/)" + name + R"(","owner":{"login":"ana"},)" +
               R"("default_branch":"trunk","homepage":"https://)" + name +
               R"(.dev/","private":false})";
    }
    return out + "]";
}

// Reads like the memory store, refuses every write, as a locked or broken keyring would.
class RefusingSecretStore final : public SecretStore {
public:
    Task<Result<std::optional<std::string>>> read(std::string account) override {
        return inner.read(std::move(account));
    }
    // Both this and writeSync() refuse with the same error, so the outcome does not depend on
    // which path the caller takes.
    Task<Result<void>> write(std::string, std::string) override { return refuse(); }
    Task<Result<void>> remove(std::string account) override {
        return inner.remove(std::move(account));
    }
    Result<std::optional<std::string>> readSync(const std::string& account) override {
        return inner.readSync(account);
    }
    Result<void> writeSync(const std::string&, const std::string&) override {
        return fail(ErrorCode::Unavailable, "locked");
    }
    Result<void> removeSync(const std::string& account) override {
        return inner.removeSync(account);
    }

    // Public, so a test could fill it directly even though writes through the store are refused.
    MemorySecretStore inner;

private:
    static Task<Result<void>> refuse() { co_return fail(ErrorCode::Unavailable, "locked"); }
};

class AddSiteControllerTest : public ::testing::Test {
protected:
    void SetUp() override { make(std::make_shared<MemorySecretStore>()); }

    // Rebuilds the keychain and the settings over the given store. A test that wants another store
    // calls this again before controller(), because a controller keeps the settings it was created
    // with.
    void make(std::shared_ptr<SecretStore> store) {
        secrets = std::move(store);
        keychain = std::make_shared<Keychain>(secrets);
        settings = std::make_shared<SettingsStore>(dir / "settings.json", keychain,
                                                   dir / "production" / "settings.json");
    }

    // Creates a fresh TokenPresence each time, so a token put in the keyring beforehand is
    // noticed, and waits until it knows the answer. Without that wait, hasToken() and the account
    // list could be read too early.
    std::shared_ptr<AddSiteController> controller() {
        tokens = TokenPresence::create(settings);
        test::spinUntil([&] { return tokens->known(); });
        auto c = AddSiteController::create(
            {settings, tokens, server.url(), std::make_shared<HttpClient>()});
        // Counts into the fixture, so saves from several controllers in one test add up.
        c->signalSaved().connect([this] { ++saved; });
        return c;
    }

    // Flushes first, so that settings still waiting to be written are in the file before it is
    // read.
    std::string settingsFile() {
        settings->flush();
        std::ifstream in(dir / "settings.json");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Lists the requests in the order the server has them, which lets a test check both what was
    // asked and in which sequence.
    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        for (const FakeRequest& r : server.requests()) out.push_back(r.method + " " + r.path);
        return out;
    }

    // These values match the routes for ana/blog and its branch "trunk" that the saving tests set
    // up.
    void fill(AddSiteController& c) {
        c.setName("Blog");
        c.setOwner("ana");
        c.setRepo("blog");
        c.setBranch("trunk");
    }

    test::TempDir dir;
    FakeServer server;
    std::shared_ptr<SecretStore> secrets;
    std::shared_ptr<Keychain> keychain;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<TokenPresence> tokens;
    int saved = 0;
};

TEST_F(AddSiteControllerTest, WithADefaultTokenTheListLoadsWhenTheSheetOpens) {
    // The token has to be stored before controller() runs, since that is when the presence of
    // tokens is looked up.
    keychain->set("tok-default", "github.token");
    server.route("GET", "/user/repos", [](const FakeRequest& r) {
        EXPECT_EQ(r.header("Authorization"), std::optional<std::string>("Bearer tok-default"));
        return FakeResponse::json(200, reposJson({"blog", "shop"}));
    });
    auto c = controller();
    EXPECT_TRUE(c->hasToken());
    // The default account has no id, so its entry carries nullopt.
    EXPECT_EQ(c->accountOptions(), (std::vector<AccountOption>{{std::nullopt, "Default account"}}));
    c->appeared();
    ASSERT_TRUE(test::spinUntil([&] { return !c->form().repos.empty(); }));
    EXPECT_FALSE(c->form().isLoadingRepos);
    EXPECT_EQ(c->form().loadError, std::nullopt);
    // Picking fills the form from the repository: the name is the host of its homepage, here
    // "shop.dev", not the repository name "shop", and the branch is its default branch, "trunk".
    c->pick(c->form().repos[1]);
    EXPECT_EQ(c->form().name, "shop.dev");
    EXPECT_EQ(c->form().branch, "trunk");
    EXPECT_EQ(c->form().liveURL, "https://shop.dev/");
}

TEST_F(AddSiteControllerTest, AccountsWithoutTokensAskForOneAndLoadNothing) {
    // One account has a label and no token, the other a token and no label. The second is
    // therefore listed by its login, "ana".
    GitHubCredential bare{Uuid::generate(), "Work", std::nullopt};
    GitHubCredential withToken{Uuid::generate(), "", "ana"};
    settings->setGithubAccounts({bare, withToken});
    keychain->set("tok-ana", Keychain::githubTokenKey(withToken.id));
    server.route("GET", "/user/repos", [](const FakeRequest& r) {
        EXPECT_EQ(r.header("Authorization"), std::optional<std::string>("Bearer tok-ana"));
        return FakeResponse::json(200, reposJson({"blog"}));
    });
    auto c = controller();
    // No default token: no default entry, nothing chosen, the banner shows.
    EXPECT_EQ(c->accountOptions(),
              (std::vector<AccountOption>{{bare.id, "Work"}, {withToken.id, "ana"}}));
    EXPECT_FALSE(c->hasToken());
    // Nothing chosen yet is no error of the form; asked for the list, it says why there is none.
    c->appeared();
    // Lets queued work run first; otherwise the missing error could just mean that nothing had
    // happened yet.
    test::drainMainLoop();
    EXPECT_EQ(c->form().loadError, std::nullopt);
    c->loadRepos();
    ASSERT_TRUE(test::spinUntil([&] { return c->form().loadError.has_value(); }));
    EXPECT_EQ(c->form().loadError, std::string(add_site_rules::kNoTokenForList));

    // Going to Manual and back clears the message, so the next one must come from choosing the
    // account without a token.
    c->setSource(AddSiteSource::Manual);
    c->setSource(AddSiteSource::Pick);
    ASSERT_TRUE(test::spinUntil([&] { return !c->form().loadError.has_value(); }));
    c->setCredential(bare.id);
    ASSERT_TRUE(test::spinUntil([&] { return c->form().loadError.has_value(); }));
    // Without a token the load stops before any request is sent.
    EXPECT_TRUE(server.requests().empty());

    // In "Manual" an account change loads nothing; back in "My Repos" the list loads.
    c->setSource(AddSiteSource::Manual);
    c->setCredential(withToken.id);
    // The token state follows the chosen account at once, even in Manual, where no list is loaded.
    EXPECT_TRUE(c->hasToken());
    c->setSource(AddSiteSource::Pick);
    ASSERT_TRUE(test::spinUntil([&] { return c->form().repos.size() == 1; }));
    EXPECT_EQ(c->form().loadError, std::nullopt);
    // A load the account change had started would have asked before this one.
    EXPECT_EQ(server.requests().size(), 1u);
}

// Lets a slow load for account A be overtaken by a load for account B. A's answer arrives last and
// must be dropped, or the list would show the repositories of an account that is no longer chosen.
TEST_F(AddSiteControllerTest, OnlyTheNewestLoadWritesTheList) {
    GitHubCredential a{Uuid::generate(), "A", std::nullopt};
    GitHubCredential b{Uuid::generate(), "B", std::nullopt};
    settings->setGithubAccounts({a, b});
    keychain->set("tok-a", Keychain::githubTokenKey(a.id));
    keychain->set("tok-b", Keychain::githubTokenKey(b.id));
    server.route("GET", "/user/repos", [](const FakeRequest& r) {
        if (r.header("Authorization") == std::optional<std::string>("Bearer tok-a")) {
            FakeResponse slow = FakeResponse::json(200, reposJson({"only-a"}));
            // Long enough for B's immediate answer to come first.
            slow.delay = 300ms;
            return slow;
        }
        return FakeResponse::json(200, reposJson({"only-b"}));
    });
    auto c = controller();
    c->setCredential(a.id);
    // Makes sure A's request is under way before the account changes; otherwise there might be no
    // older load to overtake.
    test::spinUntil([&] { return server.requests().size() == 1; });
    c->setCredential(b.id);
    ASSERT_TRUE(test::spinUntil([&] { return !c->form().repos.empty(); }));
    // Checking before A's answer is out would pass even if that answer later replaced the list.
    server.waitForEveryAnswer(2);  // A's slow answer too
    ASSERT_EQ(c->form().repos.size(), 1u);
    EXPECT_EQ(c->form().repos[0].name, "only-b");
    EXPECT_FALSE(c->form().isLoadingRepos);

    // A newer load that stops for want of a token also ends the loading state.
    GitHubCredential none{Uuid::generate(), "None", std::nullopt};
    settings->setGithubAccounts({a, b, none});
    c->setCredential(a.id);
    test::spinUntil([&] { return c->form().isLoadingRepos; });
    // This load has no token and sends no request, so no answer of its own will come to switch the
    // loading state off.
    c->setCredential(none.id);
    ASSERT_TRUE(test::spinUntil([&] { return c->form().loadError.has_value(); }));
    server.waitForEveryAnswer(2);  // and A's again, if it was asked
    test::waitFor([&] { return !c->form().isLoadingRepos; }, "the repository load to end");
    EXPECT_FALSE(c->form().isLoadingRepos);
    // The list from B's earlier load is kept, as neither the abandoned load nor the stopped one
    // replaces it.
    EXPECT_EQ(c->form().repos[0].name, "only-b");
}

// The queued answers are used in order, one per load: an empty list, one repository, then a server
// error. An empty list is a success for the server but still shows a message to the user.
TEST_F(AddSiteControllerTest, EmptyListsAndFailuresShowInPlaceOfTheList) {
    keychain->set("tok", "github.token");
    server.enqueue(FakeResponse::json(200, "[]"));
    server.enqueue(FakeResponse::json(200, reposJson({"blog"})));
    server.enqueue(FakeResponse::json(500, R"({"message":"boom"})"));
    auto c = controller();
    c->appeared();
    ASSERT_TRUE(test::spinUntil([&] { return c->form().loadError.has_value(); }));
    EXPECT_EQ(c->form().loadError, std::string(add_site_rules::kNoRepositories));
    c->loadRepos();
    ASSERT_TRUE(test::spinUntil([&] { return c->form().repos.size() == 1; }));
    // A load that succeeds removes the message of the one before.
    EXPECT_EQ(c->form().loadError, std::nullopt);
    c->loadRepos();
    ASSERT_TRUE(test::spinUntil([&] { return c->form().loadError.has_value(); }));
    // The message carries the status and the raw body of the answer.
    EXPECT_EQ(c->form().loadError, std::string("GitHub error 500: {\"message\":\"boom\"}"));
    EXPECT_FALSE(c->form().isLoadingRepos);
    // The last list stays, hidden behind the message.
    EXPECT_EQ(c->form().repos.size(), 1u);
}

TEST_F(AddSiteControllerTest, SavingChecksTheRepositoryAndBranchThenStoresTheHookAndTheSite) {
    keychain->set("tok", "github.token");
    server.route("GET", "/repos/ana/blog",
                 [](const FakeRequest&) { return FakeResponse::json(200, "{}"); });
    server.route("GET", "/repos/ana/blog/branches/trunk",
                 [](const FakeRequest&) { return FakeResponse::json(200, "{}"); });
    auto c = controller();
    c->setSource(AddSiteSource::Manual);
    fill(*c);
    c->setDeployment(DeploymentType::Netlify);
    // The spaces around the address must be gone when it is stored, as the keyring check below
    // expects.
    c->setDeployHookURL("  https://api.netlify.example/hooks/1 ");
    // The scheme is stored in lower case, while the capital letter in the host stays as typed.
    c->setLiveURL("HTTPS://Blog.example");
    c->save();
    // The saving state is set before save() returns, although the checks have yet to be answered.
    EXPECT_TRUE(c->isSaving());
    ASSERT_TRUE(test::spinUntil([&] { return saved == 1; }));
    // The repository is asked first, and the branch only after it was found.
    EXPECT_EQ(paths(), (std::vector<std::string>{"GET /repos/ana/blog",
                                                 "GET /repos/ana/blog/branches/trunk"}));
    ASSERT_EQ(settings->workspaces().size(), 1u);
    const SiteWorkspace& site = settings->workspaces()[0];
    EXPECT_EQ(settings->activeWorkspaceID(), site.id);  // the first site becomes active
    EXPECT_EQ(site.deploymentConfig.at("liveURL"), "https://Blog.example");
    // The hook is kept in the keyring under a key made from the site's id, so the id used for the
    // hook and the id of the stored site have to agree.
    EXPECT_EQ(keychain->get(DeploymentService::hookKey(site.id)),
              std::optional<std::string>("https://api.netlify.example/hooks/1"));
    EXPECT_TRUE(c->problems().empty());
    EXPECT_FALSE(c->isSaving());
}

// Each row is refused at a different point: the owner field holds a web address, the hook is not
// acceptable, the repository is missing, or the branch is missing. The last two have a good hook,
// so storing it before the checks are done would show up in the keyring comparison.
TEST_F(AddSiteControllerTest, RefusedSavesLeaveSettingsAndKeyringUnchanged) {
    keychain->set("tok", "github.token");
    // The repository exists, so the row with the branch "nope" gets past the first check and fails
    // on the second.
    server.route("GET", "/repos/ana/blog",
                 [](const FakeRequest&) { return FakeResponse::json(200, "{}"); });
    server.route("GET", "/repos/ana/gone", [](const FakeRequest&) {
        return FakeResponse::json(404, R"({"message":"Not Found"})");
    });
    server.route("GET", "/repos/ana/blog/branches/nope", [](const FakeRequest&) {
        return FakeResponse::json(404, R"({"message":"Branch not found"})");
    });
    struct Case {
        const char* owner;
        const char* repo;
        const char* branch;
        const char* hook;
        std::string expected;
    } cases[] = {
        {"https://gitlab.com/a/b", "b", "main", "", std::string(add_site_rules::kWebAddress)},
        {"ana", "blog", "main", "http://example.com/h", std::string(add_site_rules::kBadHook)},
        {"ana", "gone", "main", "https://h.example/x",
         "Repository ana/gone wasn't found, or this account can't reach it."},
        {"ana", "blog", "nope", "https://h.example/x",
         "Branch \"nope\" doesn't exist in ana/blog."},
    };
    // Puts the current settings on disk, so the comparison after the refusals starts from a
    // written file.
    settings->save();
    const std::string before = settingsFile();
    // The cast holds because SetUp() installed a MemorySecretStore and this test does not replace
    // it.
    const auto secretsBefore = std::static_pointer_cast<MemorySecretStore>(secrets)->items();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // A new sheet per row, so problems reported for one row cannot satisfy the wait of the
        // next.
        auto sheet = controller();
        sheet->setSource(AddSiteSource::Manual);
        sheet->setName("Blog");
        sheet->setOwner(c.owner);
        sheet->setRepo(c.repo);
        sheet->setBranch(c.branch);
        sheet->setDeployment(DeploymentType::Netlify);  // its hook field is shown and checked
        sheet->setDeployHookURL(c.hook);
        sheet->save();
        ASSERT_TRUE(
            test::spinUntil([&] { return !sheet->isSaving() && !sheet->problems().empty(); }));
        // Exactly one message is expected, so a later check must not add a second one to the
        // first.
        EXPECT_EQ(sheet->problems(), (std::vector<std::string>{c.expected}));
    }
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(settingsFile(), before);
    EXPECT_EQ(std::static_pointer_cast<MemorySecretStore>(secrets)->items(), secretsBefore);
}

// Only a definite "not found" refuses a save. With no token, or with an answer such as 503, the
// site is stored unchecked, so being offline does not stop the user.
TEST_F(AddSiteControllerTest, WithoutAnAnswerOrWithoutATokenTheChecksDoNotBlock) {
    server.route("GET", "/repos/ana/blog",
                 [](const FakeRequest&) { return FakeResponse::json(503, "{}"); });
    auto c = controller();
    fill(*c);
    c->save();  // no token at all: nothing is asked
    ASSERT_TRUE(test::spinUntil([&] { return saved == 1; }));
    EXPECT_TRUE(server.requests().empty());

    // The second controller looks for tokens anew and finds this one; the first was created
    // without it.
    keychain->set("tok", "github.token");
    auto second = controller();
    fill(*second);
    second->save();  // GitHub does not answer usefully: the branch is not asked either
    ASSERT_TRUE(test::spinUntil([&] { return saved == 2; }));
    // The one request belongs to the second save, since the first sent none.
    EXPECT_EQ(paths(), (std::vector<std::string>{"GET /repos/ana/blog"}));
    // Both forms were filled alike, so the same repository may be added twice. The second site is
    // stored but does not take over as the active one.
    EXPECT_EQ(settings->workspaces().size(), 2u);
    EXPECT_EQ(settings->activeWorkspaceID(), settings->workspaces()[0].id);
}

TEST_F(AddSiteControllerTest, AHookTheKeyringRefusesAddsNoSite) {
    // The new store starts empty, so there is no token and no check to wait for; the refused write
    // of the hook is what stops the save.
    make(std::make_shared<RefusingSecretStore>());
    auto c = controller();
    fill(*c);
    c->setDeployHookURL("https://h.example/x");
    c->save();
    ASSERT_TRUE(test::spinUntil([&] { return !c->isSaving(); }));
    EXPECT_EQ(c->problems(),
              (std::vector<std::string>{std::string(add_site_rules::kHookNotStored)}));
    // The hook is stored before the site is added, so a refusal leaves no site without its hook.
    EXPECT_TRUE(settings->workspaces().empty());
    EXPECT_EQ(saved, 0);
}

// Closes the sheet while the repository check is still waiting for its answer. The late answer
// must not continue the save.
TEST_F(AddSiteControllerTest, ClosingDuringTheChecksSavesNothing) {
    keychain->set("tok", "github.token");
    server.route("GET", "/repos/ana/blog", [](const FakeRequest&) {
        FakeResponse slow = FakeResponse::json(200, "{}");
        slow.delay = 200ms;
        return slow;
    });
    auto c = controller();
    fill(*c);
    c->setDeployHookURL("https://h.example/x");
    c->save();
    // Closing has to fall between the request and its answer, so the test waits for the request to
    // arrive.
    ASSERT_TRUE(test::spinUntil([&] { return server.requests().size() == 1; }));
    c->close();
    // Drops the test's own reference too, so the pending answer comes back after the sheet's user
    // has let go of it.
    c.reset();
    server.waitForEveryAnswer(1);
    EXPECT_TRUE(settings->workspaces().empty());
    // The one entry is the token stored at the start, so no hook was written.
    EXPECT_EQ(std::static_pointer_cast<MemorySecretStore>(secrets)->items().size(), 1u);
    EXPECT_EQ(saved, 0);
}

}  // namespace
}  // namespace qv
