/*
 * Checks the list of GitHub accounts in the settings and the steps of verifying, adding and
 * removing one. A verification sends the typed token to a fake GitHub server, and on success
 * stores an account in the SettingsStore and its token in the keyring. The keyring is a
 * ControlledSecretStore that answers later and counts blocking calls, so the tests can show that
 * the rows are drawn from cached answers. Because of this delay a test that changes accounts or
 * secrets directly has to call settle() before it reads the rows.
 */
#include "Controllers/Settings/GitHubAccountsController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Platform/Core/Keychain.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Settings/SettingsStoreOperations.h"
#include "Support/ControlledSecretStore.h"
#include "Support/FakeServer.h"
#include "Support/RunUntilDone.h"
#include "Support/TempDir.h"

namespace qv {
namespace {

using test::FakeRequest;
using test::FakeResponse;
namespace ops = settings_store_operations;

// Builds GitHub's answer for the signed-in user. Passing nullopt leaves the scopes header out
// entirely, which the controller treats differently from a header listing too few scopes.
FakeResponse user(std::string login, std::optional<std::string> scopes) {
    FakeResponse response = FakeResponse::json(200, "{\"login\":\"" + login + "\"}");
    if (scopes) response.headers.push_back({"X-OAuth-Scopes", *scopes});
    return response;
}

class GitHubAccountsControllerTest : public ::testing::Test {
protected:
    // The store is started and its keyring questions are answered before the controller exists, so
    // a test begins with no call pending.
    void SetUp() override {
        settings = std::make_shared<SettingsStore>(dir / "settings.json",
                                                   std::make_shared<Keychain>(secrets),
                                                   dir / "production" / "settings.json");
        ops::start(settings);
        settle();
        controller = make(server.url());
    }

    // The base address is fixed at creation, so a test that needs another server makes another
    // controller. The change counter is shared and adds up over the controllers made.
    std::shared_ptr<GitHubAccountsController> make(std::string baseURL) {
        auto made = GitHubAccountsController::create(
            {settings, std::make_shared<HttpClient>(), std::move(baseURL)});
        made->signalChanged().connect([this] { ++changes; });
        return made;
    }

    // The rows follow the keyring's answers: settled once every call made has answered and
    // what the answers set off has run, asking nothing more.
    void settle() {
        // An answer handled on the main loop can set off new keyring calls, so the count is looked
        // at again after draining. A wait that fails ends the loop, as it would otherwise go on
        // without end.
        do {
            if (!test::waitFor([&] { return secrets->pending() == 0; }, "the keyring's answers")) {
                return;
            }
            test::drainMainLoop();
        } while (secrets->pending() > 0);
    }
    // Fills the fields, starts a verification and waits for its end. The fields must be set first,
    // because verifyAndAdd() works on what they hold when it is called. The ASSERT returns from
    // this helper alone, so callers check the outcome themselves.
    void verify(const std::string& label, const std::string& token) {
        controller->setNewLabel(label);
        controller->setNewToken(token);
        controller->verifyAndAdd();
        ASSERT_TRUE(test::spinUntil([&] { return !controller->verifying(); }));
    }

    test::TempDir dir;
    // Created with the fixture, so it is ready when SetUp hands it to the Keychain. The tests keep
    // this pointer to plant tokens and to look at what was stored.
    std::shared_ptr<test::ControlledSecretStore> secrets =
        std::make_shared<test::ControlledSecretStore>();
    std::shared_ptr<SettingsStore> settings;
    test::FakeServer server;
    std::shared_ptr<GitHubAccountsController> controller;
    int changes = 0;
};

// The title of a row is the login, else the label, else "GitHub account", and an empty login or
// label counts as missing. An account whose token is absent or empty is shown as lacking one. The
// default account comes first and has no id of its own.
TEST_F(GitHubAccountsControllerTest, RowsFollowTheCachedTokenState) {
    EXPECT_TRUE(controller->rows().empty());
    EXPECT_EQ(controller->accountCount(), 0u);

    GitHubCredential withLogin{Uuid::generate(), "Work", "octo"};
    GitHubCredential labelOnly{Uuid::generate(), "Personal", std::nullopt};
    GitHubCredential bare{Uuid::generate(), "", ""};
    // The default token has a fixed key instead of one made from an account id, and storing it is
    // what makes the default row appear.
    secrets->put("github.token", "d");
    secrets->put(Keychain::githubTokenKey(withLogin.id), "t");
    secrets->put(Keychain::githubTokenKey(labelOnly.id), "");  // holds no text
    settings->setGithubAccounts({withLogin, labelOnly, bare});
    settle();

    const std::vector<AccountRow> expected{
        {"default", std::nullopt, "Default account", "Used by sites with no specific account",
         "Stored token is valid", Theme::accent, "Clear"},
        {withLogin.id.str(), withLogin.id, "octo", "Personal access token stored",
         "Stored token is valid", Theme::success, "Remove"},
        {labelOnly.id.str(), labelOnly.id, "Personal", "Token missing",
         "No token stored for this account", Theme::warning, "Remove"},
        {bare.id.str(), bare.id, "GitHub account", "Token missing",
         "No token stored for this account", Theme::warning, "Remove"},
    };
    EXPECT_EQ(controller->rows(), expected);
    // The count includes the default row: three saved accounts and the default make 4.
    EXPECT_EQ(controller->accountCount(), expected.size());
    EXPECT_EQ(expected[1].removeAccessibleLabel(), "Remove octo");
    EXPECT_GT(changes, 0);
    // Drawing the rows never waits on the keyring.
    EXPECT_EQ(secrets->blockingCalls(), 0);
}

// A token is stored whatever its scopes are; they decide just the message and its tint. "repo" has
// to be an entry of its own in the header, so "public_repo, repo:status" does not count although
// both entries contain the word. A missing header is no failure, because the scopes are then
// unknown rather than too narrow.
TEST_F(GitHubAccountsControllerTest, VerifiedTokensAreStoredAndReportedByScope) {
    struct Case {
        const char* name;
        std::optional<std::string> scopes;
        std::string label;
        std::string expectedLabel;
        std::string status;
        bool ok;
    };
    const Case cases[] = {
        {"repo among others", "workflow, repo", " Work\t", "Work",
         "Added octo \u2014 full repo access.", true},
        {"narrower scopes only", "public_repo, repo:status", "", "octo",
         "Added octo, but this token can't push (no `repo` scope). The agent won't be able to "
         "commit \u2014 add a token with `repo`.",
         false},
        {"no scopes header", std::nullopt, "   ", "octo",
         "Added octo. Scopes not readable (fine-grained token?) \u2014 write access will be "
         "confirmed per site.",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(user("octo", c.scopes));
        int cleared = 0;
        auto connection = controller->signalFieldsCleared().connect([&] { ++cleared; });
        // Accounts pile up over the rows, so the check is for one more than before.
        const std::size_t before = settings->githubAccounts().size();
        // Spaces and tabs around the token are cut off before it is sent and stored, as the header
        // and the keyring item below show.
        verify(c.label, " \tghp_token \t");

        const FakeRequest& request = server.requests().back();
        EXPECT_EQ(request.path, "/user");
        EXPECT_EQ(request.header("Authorization"), "Bearer ghp_token");
        ASSERT_EQ(settings->githubAccounts().size(), before + 1);
        const GitHubCredential& added = settings->githubAccounts().back();
        EXPECT_EQ(added.label, c.expectedLabel);
        EXPECT_EQ(added.login, "octo");
        EXPECT_EQ(secrets->items().at(Keychain::githubTokenKey(added.id)), "ghp_token");
        EXPECT_EQ(controller->rows().back().subtitle, "Personal access token stored");
        ASSERT_TRUE(controller->status());
        EXPECT_EQ(controller->status()->text, c.status);
        EXPECT_EQ(controller->status()->tint, c.ok ? Theme::success : Theme::danger);
        // The signal tells the page once to empty its input fields; the controller's own copies
        // are checked next.
        EXPECT_EQ(cleared, 1);
        EXPECT_EQ(controller->newToken(), "");
        EXPECT_EQ(controller->newLabel(), "");
        // The handler refers to the local counter of this round, so it must be disconnected before
        // the counter goes out of scope. Left connected, the next row's signal would write to a
        // variable that no longer exists.
        connection.disconnect();
    }
    // The same owner twice is two accounts, each with its own item.
    EXPECT_EQ(settings->githubAccounts().size(), 3u);
    EXPECT_EQ(secrets->blockingCalls(), 0);
}

TEST_F(GitHubAccountsControllerTest, FailuresStoreNothingAndKeepTheFields) {
    // A server is started and destroyed again to get a well-formed address where nobody listens
    // any more.
    std::string closed;
    {
        test::FakeServer gone;
        closed = gone.url();
    }
    struct Case {
        const char* name;
        std::string baseURL;
        std::string token;
        std::string status;
        // The total number of requests the shared server has seen so far, not the number for this
        // row. The first row makes it 1; the other two never reach the server, so it stays 1.
        std::size_t requests;
    };
    server.enqueue(FakeResponse::json(401, "{\"message\":\"Bad credentials\"}"));
    const Case cases[] = {
        {"refused token", server.url(), "ghp_bad",
         "GitHub error 401: {\"message\":\"Bad credentials\"}", 1},
        {"nobody listening", closed, "ghp_any", "The network connection failed.", 1},
        {"pasted line break", server.url(), "ghp_token\n", GitHubAccountsController::kUnusableToken,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new controller brings this row's base address and begins without the status of the row
        // before.
        controller = make(c.baseURL);
        verify("Work", c.token);
        ASSERT_TRUE(controller->status());
        EXPECT_EQ(controller->status()->text, c.status);
        EXPECT_EQ(controller->status()->symbol, "xmark.circle.fill");
        EXPECT_EQ(controller->status()->tint, Theme::danger);
        EXPECT_EQ(controller->newLabel(), "Work");
        // The field keeps the text as typed, line break included, so the user can correct it. The
        // line break also shows that trimming covers spaces and tabs but not "\n", which cannot
        // stand in a header value.
        EXPECT_EQ(controller->newToken(), c.token);
        EXPECT_TRUE(settings->githubAccounts().empty());
        EXPECT_TRUE(secrets->items().empty());
        EXPECT_EQ(server.requests().size(), c.requests);
    }
}

TEST_F(GitHubAccountsControllerTest, TheButtonWaitsForAUsableTokenAndOneVerificationAtATime) {
    EXPECT_FALSE(controller->canVerify());
    controller->setNewToken(" \t ");
    EXPECT_FALSE(controller->canVerify());
    // Called although the button would be disabled: the method checks the token itself and does
    // not rely on the page.
    controller->verifyAndAdd();
    EXPECT_FALSE(controller->verifying());

    controller->setNewToken("ghp_token");
    EXPECT_TRUE(controller->canVerify());
    FakeResponse slow = user("octo", "repo");
    // Keeps the request open while the busy state is read and the second call is made.
    slow.delay = std::chrono::milliseconds(100);
    server.enqueue(slow);
    controller->verifyAndAdd();
    EXPECT_TRUE(controller->verifying());
    EXPECT_FALSE(controller->canVerify());
    EXPECT_FALSE(controller->status());  // hidden while it runs
    controller->verifyAndAdd();          // ignored
    ASSERT_TRUE(test::spinUntil([&] { return !controller->verifying(); }));
    // One request and one account for two calls: the second was dropped, not queued.
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(settings->githubAccounts().size(), 1u);
}

// Leaving the tab must not lose a token the user has already submitted, so the work in progress
// may not depend on the page's reference to the controller.
TEST_F(GitHubAccountsControllerTest, AVerificationOutlivesItsPage) {
    FakeResponse slow = user("octo", "repo");
    slow.delay = std::chrono::milliseconds(100);
    server.enqueue(slow);
    controller->setNewToken("ghp_token");
    controller->verifyAndAdd();
    controller.reset();  // the tab was left
    // The controller can no longer be asked, so the wait looks at the store, where the account
    // appears when the verification is done.
    ASSERT_TRUE(test::spinUntil([&] { return settings->githubAccounts().size() == 1; }));
    EXPECT_EQ(secrets->items().at(Keychain::githubTokenKey(settings->githubAccounts()[0].id)),
              "ghp_token");
}

// Removes the default token and then a saved account, through the same method; the row passed in
// decides which of the two happens.
TEST_F(GitHubAccountsControllerTest, ClearAndRemove) {
    GitHubCredential work{Uuid::generate(), "Work", "octo"};
    SiteWorkspace site;
    // Ties a site to the account, so that the removal can be seen to clear this reference as well.
    site.githubCredentialID = work.id;
    settings->setWorkspaces({site});
    secrets->put("github.token", "d");
    secrets->put(Keychain::githubTokenKey(work.id), "t");
    settings->setGithubAccounts({work});
    settle();
    ASSERT_EQ(controller->rows().size(), 2u);

    controller->remove(controller->rows()[0]);
    // The row and the status are waited for separately, so the test assumes no order between them.
    ASSERT_TRUE(test::spinUntil([&] { return controller->rows().size() == 1; }));
    ASSERT_TRUE(test::spinUntil([&] { return controller->status().has_value(); }));
    EXPECT_EQ(controller->status()->text, "Default token removed.");
    EXPECT_EQ(controller->status()->tint, Theme::success);
    EXPECT_FALSE(secrets->items().contains("github.token"));

    // With the default row gone, index 0 is now the saved account.
    controller->remove(controller->rows()[0]);
    ASSERT_TRUE(test::spinUntil([&] { return controller->rows().empty(); }));
    // Waits for this exact text, because the message about the default token may still be showing
    // when the row disappears.
    ASSERT_TRUE(test::spinUntil(
        [&] { return controller->status() && controller->status()->text == "Removed octo."; }));
    EXPECT_TRUE(secrets->items().empty());
    // The site falls back to having no specific account instead of keeping the id of one that is
    // gone.
    EXPECT_EQ(settings->workspaces()[0].githubCredentialID, std::nullopt);
    EXPECT_EQ(controller->accountCount(), 0u);
    EXPECT_EQ(secrets->blockingCalls(), 0);
}

}  // namespace
}  // namespace qv
