/*
 * Runs the history screen's controller against a fake GitHub server, with settings in a temporary
 * directory and secrets in memory. A test stores a token and adds sites, calls screen() to create
 * the controller and make it appear, and then waits for the load by its visible results. The
 * fixture's routes read its members at request time, so a test changes the commits, the delay or
 * the next failure between loads. Request counts show which actions start a load and which must
 * not.
 */
#include "Controllers/History/HistoryController.h"

#include <glib.h>
#include <gtest/gtest.h>

#include "Platform/Core/Http.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Settings/SettingsStoreOperations.h"
#include "Support/FakeServer.h"
#include "Support/RunUntilDone.h"
#include "Support/TempDir.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::FakeRequest;
using test::FakeResponse;
using test::FakeServer;
namespace ops = settings_store_operations;

// Formats in UTC to the second, the form the commit list uses, so any fraction is lost. GLib hands
// over both the time object and the text, and each is released here once the text has been copied.
std::string isoDate(Date date) {
    GDateTime* t = g_date_time_new_from_unix_utc(
        std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch()).count());
    gchar* text = g_date_time_format(t, "%Y-%m-%dT%H:%M:%SZ");
    std::string out = text;
    g_free(text);
    g_date_time_unref(t);
    return out;
}

// Dates travel through isoDate, which carries no fraction. Without this cut, a commit read back
// from the server would not equal the one it was made from.
Date wholeSeconds(Date date) {
    return Date(std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch()));
}

std::string commitsJson(const std::vector<CommitEntry>& commits) {
    Json out = Json::array();
    for (const auto& c : commits) {
        out.push_back({{"sha", c.sha},
                       {"commit",
                        {{"message", c.message},
                         {"author", {{"name", c.author}, {"date", isoDate(c.date)}}}}}});
    }
    return out.dump();
}

class HistoryControllerTest : public ::testing::Test {
protected:
    // The two sites are only described here, not added to the settings, because some tests need an
    // empty store or just one site. Both settings paths lie in the temporary directory.
    void SetUp() override {
        settings = std::make_shared<SettingsStore>(dir / "settings.json", keychain,
                                                   dir / "production" / "settings.json");
        alpha.name = "Alpha";
        alpha.gitOwner = "ana";
        alpha.gitRepo = "alpha";
        alpha.gitBranch = "main";
        beta.name = "Beta";
        beta.gitOwner = "ana";
        beta.gitRepo = "beta";
        beta.gitBranch = "dev";
        // The handler captures the fixture and reads the list and delay on each call, so changes
        // made after SetUp reach the next request.
        server.route("GET", "/repos/ana/alpha/commits",
                     [this](const FakeRequest& r) { return answer(r, alphaCommits, alphaDelay); });
        server.route("GET", "/repos/ana/beta/commits",
                     [this](const FakeRequest& r) { return answer(r, betaCommits, 0ms); });
    }

    FakeResponse answer(const FakeRequest& r, const std::vector<CommitEntry>& commits,
                        std::chrono::milliseconds delay) {
        // Fails one request and then resets itself, so the load after it succeeds again. A failed
        // request isn't added to `queries`.
        if (failNext) {
            failNext = false;
            return FakeResponse::json(502, "bad gateway");
        }
        queries.push_back(r.query);
        FakeResponse response = FakeResponse::json(200, commitsJson(commits));
        response.delay = delay;
        return response;
    }

    // The load starts from appeared(), so the token, the sites and alphaDelay have to be set
    // before this is called.
    std::shared_ptr<HistoryController> screen() {
        auto c = HistoryController::create(
            {settings, server.url(), std::make_shared<HttpClient>(), [] { return qv::now(); }});
        c->appeared();
        return c;
    }

    // The load that the server's `answers`-th answer ends is over: its answer was read and
    // the controller left the loading state it entered before asking.
    bool settle(HistoryController& c, size_t answers) {
        // `answers` is a running total since the server started, not a count per load: after one
        // finished load the next one waits for 2. The count is needed because isLoading is also
        // false before a load begins.
        return test::waitFor([&] { return server.answered() >= answers && !c.isLoading(); },
                             "the history load's end");
    }

    // Declared first and so destroyed last, after the settings member whose file lies in it.
    test::TempDir dir;
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    std::shared_ptr<Keychain> keychain = std::make_shared<Keychain>(secrets);
    std::shared_ptr<SettingsStore> settings;
    FakeServer server;
    SiteWorkspace alpha, beta;
    // A single base time for the commits, cut to whole seconds so that they survive the trip
    // through JSON unchanged.
    Date t0 = wholeSeconds(qv::now());
    std::vector<CommitEntry> alphaCommits{{"a1", "Fix header", "Ana", t0},
                                          {"a2", "Add page", "Kim", t0 - 1h}};
    std::vector<CommitEntry> betaCommits{{"b1", "Beta work", "Zed", t0}};
    std::chrono::milliseconds alphaDelay{0};
    bool failNext = false;
    std::vector<std::string> queries;
};

TEST_F(HistoryControllerTest, WithoutSitesNothingIsAsked) {
    auto c = screen();
    test::waitFor([&] { return c->content() == HistoryContent::NoSites; }, "the no-sites content");
    // Gives work already queued the chance to run, so that a request sent by mistake would show in
    // the log.
    test::drainMainLoop();
    EXPECT_EQ(c->content(), HistoryContent::NoSites);
    EXPECT_EQ(c->scopeLabel(), "Active Site");
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(HistoryControllerTest, WithoutATokenTheErrorPanelAsksForOne) {
    ops::addWorkspace(*settings, alpha);
    auto c = screen();
    ASSERT_TRUE(test::spinUntil([&] { return c->errorMessage().has_value(); }));
    EXPECT_EQ(c->errorMessage(), std::string(history_rules::kNoToken));
    EXPECT_EQ(c->content(), HistoryContent::Error);
    EXPECT_FALSE(c->isLoading());
    // The missing token is noticed before anything is sent.
    EXPECT_TRUE(server.requests().empty());

    keychain->set("tok", "github.token");  // "Try Again" looks the token up again
    c->refresh();
    ASSERT_TRUE(test::spinUntil([&] { return c->commits().size() == 2; }));
    EXPECT_EQ(c->errorMessage(), std::nullopt);
    // One entry only: the attempt without a token never reached the server.
    EXPECT_EQ(queries, (std::vector<std::string>{"sha=main&per_page=100"}));
}

TEST_F(HistoryControllerTest, LoadsSearchesAndKeepsTheListWhenARefreshFails) {
    keychain->set("tok", "github.token");
    ops::addWorkspace(*settings, alpha);
    auto c = screen();
    // The skeleton shows only while the first load is running and there are no commits yet, so the
    // test has to catch that state before the answer arrives.
    ASSERT_TRUE(test::spinUntil([&] { return c->isLoading(); }));
    EXPECT_EQ(c->content(), HistoryContent::Skeleton);
    ASSERT_TRUE(settle(*c, 1));
    EXPECT_EQ(c->commits(), alphaCommits);
    EXPECT_EQ(c->content(), HistoryContent::List);
    EXPECT_EQ(c->branch(), "main");

    c->setSearch("KIM");
    // The search ignores case and looks at the author too. The result holds indexes into
    // commits(), not entries: 1 is Kim's "Add page".
    EXPECT_EQ(c->filtered(), (std::vector<std::size_t>{1}));
    c->setSearch("zzz");
    EXPECT_EQ(c->content(), HistoryContent::NoMatches);
    c->setSearch("");

    // Set before refresh(), so that this load gets the 502.
    failNext = true;
    c->refresh();
    ASSERT_TRUE(test::spinUntil([&] { return c->errorMessage().has_value(); }));
    EXPECT_FALSE(c->isLoading());
    EXPECT_EQ(c->commits(), alphaCommits);
    EXPECT_EQ(c->content(), HistoryContent::List);  // the error stays out of sight
}

TEST_F(HistoryControllerTest, OnlyTheNewestLoadWritesAndTheLoadingStateFollowsIt) {
    keychain->set("tok", "github.token");
    ops::addWorkspace(*settings, alpha);
    ops::addWorkspace(*settings, beta);
    // Slows only the first site, so its answer comes after that of the site chosen later.
    alphaDelay = 300ms;
    auto c = screen();  // the active site, Alpha, answers slowly
    // Makes sure the slow request is out before another site is chosen; otherwise there might be
    // no stale answer to ignore.
    ASSERT_TRUE(test::spinUntil([&] { return server.requests().size() == 1; }));
    c->chooseSite(beta.id);
    ASSERT_TRUE(test::spinUntil([&] { return !c->commits().empty(); }));
    server.waitForEveryAnswer(2);  // Alpha's slow answer too
    EXPECT_EQ(c->commits(), betaCommits);
    EXPECT_FALSE(c->isLoading());
    EXPECT_EQ(c->scopeLabel(), "Beta");
    EXPECT_EQ(c->branch(), "dev");

    // A newer load that stops early (the chosen site was removed) still ends the loading state.
    c->chooseSite(std::nullopt);
    ASSERT_TRUE(test::spinUntil([&] { return c->isLoading(); }));
    c->chooseSite(beta.id);
    // Deleted right after being chosen, with no spinning in between, so the load finds its site
    // gone.
    ops::deleteWorkspace(*settings, beta.id);
    server.waitForEveryAnswer(2);  // and the slow one for the active site, if it was asked
    test::waitFor([&] { return !c->isLoading(); }, "the load to end");
    EXPECT_FALSE(c->isLoading());
    EXPECT_TRUE(c->commits().empty());
    EXPECT_EQ(c->scopeLabel(), "Active Site");
    EXPECT_EQ(c->scopeSite(), std::nullopt);  // the active site is not loaded in its place
}

TEST_F(HistoryControllerTest, OnlyAnotherSiteStartsALoad) {
    keychain->set("tok", "github.token");
    ops::addWorkspace(*settings, alpha);
    ops::addWorkspace(*settings, beta);
    auto c = screen();
    ASSERT_TRUE(settle(*c, 1));
    ASSERT_EQ(server.requests().size(), 1u);

    SiteWorkspace edited = alpha;
    // The copy keeps the site's id, so the update counts as an edit of the same site and not as a
    // switch.
    edited.gitBranch = "release";
    ops::updateWorkspace(*settings, edited);
    EXPECT_EQ(c->branch(), "release");  // shown at once, loaded on the next refresh

    settings->setActiveWorkspaceID(beta.id);  // following the active site
    ASSERT_TRUE(test::spinUntil([&] { return c->commits() == betaCommits; }));
    // A load the edit had started would have asked before this one.
    EXPECT_EQ(server.requests().size(), 2u);

    // From here on a change of the active site must not be followed; the total of three requests
    // below leaves room only for the load that appeared() starts.
    c->disappeared();
    settings->setActiveWorkspaceID(alpha.id);
    // Back on screen it loads the site now active; one followed off screen would have asked first.
    c->appeared();
    ASSERT_TRUE(test::spinUntil([&] { return c->commits() == alphaCommits; }));
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(HistoryControllerTest, TheSelectionSurvivesOnlyAnIdenticalEntry) {
    keychain->set("tok", "github.token");
    ops::addWorkspace(*settings, alpha);
    auto c = screen();
    ASSERT_TRUE(settle(*c, 1));
    c->select(alphaCommits[1]);
    c->refresh();
    ASSERT_TRUE(settle(*c, 2));
    // The refreshed list holds an entry equal in all fields, so the selection stays.
    EXPECT_EQ(c->selectedCommit(), alphaCommits[1]);

    // The sha stays the same and only the message differs, which is enough to drop the selection:
    // the entry is compared as a whole, not by its id.
    alphaCommits[1].message = "Add page (amended)";
    c->refresh();
    ASSERT_TRUE(test::spinUntil([&] { return !c->selectedCommit().has_value(); }));

    // A site without a token leaves the selection beside the error panel.
    c->select(alphaCommits[0]);
    // An account without a stored token. The shared token is removed as well, so the site has none
    // to fall back on and its load ends in the error.
    GitHubCredential none{Uuid::generate(), "None", std::nullopt};
    settings->setGithubAccounts({none});
    SiteWorkspace tokenless = beta;
    tokenless.githubCredentialID = none.id;
    keychain->remove("github.token");
    ops::addWorkspace(*settings, tokenless);
    c->chooseSite(tokenless.id);
    ASSERT_TRUE(test::spinUntil([&] { return c->errorMessage().has_value(); }));
    // This load stopped before it got a list, so there was nothing to compare the selection with,
    // and only closeDetails() clears it.
    EXPECT_EQ(c->selectedCommit(), alphaCommits[0]);
    c->closeDetails();
    EXPECT_EQ(c->selectedCommit(), std::nullopt);
}

}  // namespace
}  // namespace qv
