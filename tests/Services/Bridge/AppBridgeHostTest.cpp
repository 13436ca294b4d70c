/*
 * Tests the host that links the bridge to the app's settings, its agent and the writer of debug
 * briefs. The fixture fills a real settings store in a temporary folder with two sites, and host()
 * wraps it with a writer that records its arguments and a lookup that knows one clone. Tests
 * change settings through the host or the store and then look at the other side, at the saved file
 * or at the recorded briefs. Agent functions are optional, and tests pass only those they need.
 */
#include "Services/Bridge/AppBridgeHost.h"

#include <gtest/gtest.h>

#include <thread>

#include "Platform/Core/Files.h"
#include "Platform/Core/Json.h"
#include "Services/Settings/SettingsStore.h"
#include "Support/RunUntilDone.h"
#include "Support/TempDir.h"

namespace qv {
namespace {

class AppBridgeHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_shared<SettingsStore>(dir / "settings.json", keychain,
                                                   dir / "production" / "settings.json");
        // Blog has every field filled that a brief reports, while Shop leaves branch, stack and
        // deployment at their defaults. No active site is chosen here, which the fallback to the
        // first site relies on.
        SiteWorkspace blog;
        blog.name = "Blog";
        blog.gitOwner = "ada";
        blog.gitRepo = "blog";
        blog.gitBranch = "pages";
        blog.techStack = TechStack::Hugo;
        blog.deployment = DeploymentType::Netlify;
        blog.deploymentConfig["liveURL"] = "https://blog.example.org";
        SiteWorkspace shop;
        shop.name = "Shop";
        shop.gitOwner = "ada";
        shop.gitRepo = "shop";
        settings->setWorkspaces({blog, shop});
    }

    // With no argument the agent has none of its functions set. The callbacks point back to the
    // fixture, so a host must not outlive the test that made it.
    AppBridgeHost host(AppBridgeHost::Agent agent = {}) {
        return AppBridgeHost(
            settings, std::move(agent),
            [this](const DebugBrief& brief, const std::optional<std::string>& repoPath) {
                written.push_back(brief);
                writtenRepoPaths.push_back(repoPath);
                // The thread id is kept so that a test can tell whether the writer ran away from
                // the main thread.
                writers.push_back(std::this_thread::get_id());
                // Nothing is written to disk; the path is only an answer the reply can be checked
                // against.
                return (dir / "brief.md").string();
            },
            [](const SiteWorkspace& site) -> std::optional<std::string> {
                // Only the blog counts as cloned, so other sites give a brief without a local
                // path.
                if (site.gitRepo == "blog") return "/clones/ada/blog";
                return std::nullopt;
            });
    }

    Json savedFile() const {
        // The flush comes first so that the file read next holds the changes made so far. Text
        // that does not parse comes back as a default Json value.
        settings->flush();
        return parseJson(*files::read(dir / "settings.json", 1 << 20)).value_or(Json());
    }

    test::TempDir dir;
    std::shared_ptr<Keychain> keychain =
        std::make_shared<Keychain>(std::make_shared<MemorySecretStore>());
    // One test resets this pointer early to end the store's life, so it must remain the only
    // lasting owner on the test's side.
    std::shared_ptr<SettingsStore> settings;
    // The writer fills these three lists on another thread. Tests read them after the debug task
    // has finished, which is why they need no lock.
    std::vector<DebugBrief> written;
    std::vector<std::optional<std::string>> writtenRepoPaths;
    std::vector<std::thread::id> writers;
};

TEST_F(AppBridgeHostTest, ListsTheSitesWithTheActiveOneAndFallsBackToTheFirst) {
    auto bridgeHost = host();
    ASSERT_TRUE(bridgeHost.ready());
    auto sites = bridgeHost.sites();
    ASSERT_EQ(sites.size(), 2u);
    EXPECT_EQ(sites[0], (BridgeSite{.name = "Blog",
                                    .owner = "ada",
                                    .repo = "blog",
                                    .branch = "pages",
                                    .techStack = "Hugo",
                                    .deployment = "Netlify",
                                    .active = true}));
    EXPECT_FALSE(sites[1].active);

    // An id that names no site is the same as none.
    settings->setActiveWorkspaceID(Uuid::generate());
    // The random id matches neither site, so the first one is again reported as active.
    EXPECT_TRUE(bridgeHost.sites()[0].active);

    settings->setActiveWorkspaceID(settings->workspaces()[1].id);
    sites = bridgeHost.sites();
    EXPECT_FALSE(sites[0].active);
    EXPECT_TRUE(sites[1].active);
}

TEST_F(AppBridgeHostTest, ActivatingASiteAndSettingTheModelAreSaved) {
    auto bridgeHost = host();
    bridgeHost.activateSite(1);
    // An empty model name is a value to be saved, not a request to do nothing. The fallback
    // "unset" below tells a saved "" from a key that is absent.
    bridgeHost.setModel("");
    EXPECT_EQ(settings->activeWorkspaceID(), settings->workspaces()[1].id);
    Json file = savedFile();
    EXPECT_EQ(file.value("activeWorkspaceID", ""), settings->workspaces()[1].id.str());
    EXPECT_EQ(file.value("model", "unset"), "");

    bridgeHost.setModel("gpt-test");
    EXPECT_EQ(savedFile().value("model", ""), "gpt-test");
    // There are two sites, so 7 lies past the end, and the site chosen before has to stay active.
    bridgeHost.activateSite(7);  // out of range: nothing changes
    EXPECT_EQ(settings->activeWorkspaceID(), settings->workspaces()[1].id);
}

TEST_F(AppBridgeHostTest, NotReadyOnceTheSettingsStoreIsGone) {
    auto bridgeHost = host();
    // The host does not keep the store alive: with the fixture's pointer gone it reports not
    // ready. The calls that follow check that it still takes every request quietly, with an empty
    // site list and no crash.
    settings.reset();
    EXPECT_FALSE(bridgeHost.ready());
    EXPECT_TRUE(bridgeHost.sites().empty());
    bridgeHost.activateSite(0);
    bridgeHost.setModel("x");
}

TEST_F(AppBridgeHostTest, HeadlessRunsGoToTheAgentOrAreRefusedWithoutOne) {
    auto without = host();
    // Without a run function the task still completes, with a refusal and a fixed reply text that
    // callers can compare against.
    HeadlessResult refused = test::runUntilDone(without.runHeadless("fix it", true));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.reply, AppBridgeHost::kAgentUnavailable);

    std::string gotPrompt;
    bool gotApprove = false;
    // The function is a coroutine that writes to locals by reference, so gotPrompt, gotApprove and
    // the host must live until runUntilDone returns.
    auto with = host(AppBridgeHost::Agent{
        .runHeadless = [&](std::string prompt, bool approve) -> Task<HeadlessResult> {
            gotPrompt = prompt;
            gotApprove = approve;
            co_return HeadlessResult{.ok = true, .reply = "done", .committed = 2};
        }});
    HeadlessResult result = test::runUntilDone(with.runHeadless("  fix it ", true));
    // The agent's result passes through unchanged, including the count of two commits.
    EXPECT_EQ(result, (HeadlessResult{.ok = true, .reply = "done", .committed = 2}));
    EXPECT_EQ(gotPrompt, "  fix it ");  // the engine trims, not the host
    EXPECT_TRUE(gotApprove);
}

TEST_F(AppBridgeHostTest, DebugBriefCarriesTheActiveSiteAndTheEngineState) {
    // Only the two state functions are given. A brief needs no run function, so leaving that one
    // out must not matter.
    auto bridgeHost = host(AppBridgeHost::Agent{
        .lastError = [] { return std::optional<std::string>("Model refused."); },
        .pendingChangeCount = [] { return size_t{3}; },
    });
    auto reply = test::runUntilDone(bridgeHost.debug("claude"));
    ASSERT_TRUE(reply.has_value());
    ASSERT_EQ(written.size(), 1u);
    const DebugBrief& brief = written[0];
    EXPECT_EQ(brief.appVersion, "bridge");
    // No site was activated, so the context describes Blog, the first one. The slug joins owner
    // and repo as ada/blog, and the live URL comes from the deployment settings.
    EXPECT_EQ(brief.context, (DebugBrief::Context{.siteName = "Blog",
                                                  .slug = "ada/blog",
                                                  .branch = "pages",
                                                  .liveURL = "https://blog.example.org",
                                                  .repoPath = "/clones/ada/blog",
                                                  .techStack = "Hugo",
                                                  .deployment = "Netlify"}));
    // The writer gets the clone path as its own argument besides the copy in the context, so both
    // are checked.
    EXPECT_EQ(writtenRepoPaths[0], std::optional<std::string>("/clones/ada/blog"));
    EXPECT_EQ(brief.lastAgentError, std::optional<std::string>("Model refused."));
    EXPECT_EQ(brief.stagedChanges, 3);
    EXPECT_TRUE(brief.consoleErrors.empty());
    EXPECT_EQ(reply->briefPath, (dir / "brief.md").string());
    // Text and prompt are computed again from the recorded brief with the path the writer
    // returned, which ties the reply to the file it names.
    EXPECT_EQ(reply->markdown, brief.markdown(reply->briefPath));
    EXPECT_EQ(reply->prompt, brief.prompt(AgentTarget::Claude, reply->briefPath));
    // The file is written and synced on a worker: a slow disk never holds the window.
    ASSERT_EQ(writers.size(), 1u);
    EXPECT_NE(writers[0], std::this_thread::get_id());
}

TEST_F(AppBridgeHostTest, DebugBriefWithoutSitesUsesDashes) {
    settings->setWorkspaces({});
    auto bridgeHost = host();
    auto reply = test::runUntilDone(bridgeHost.debug("codex"));
    ASSERT_TRUE(reply.has_value());
    ASSERT_EQ(written.size(), 1u);
    const std::string dash = "\u2014";
    // Text fields without a site show a dash, but the live URL stays empty and the clone path is
    // absent, so neither can be taken for a real place.
    EXPECT_EQ(written[0].context, (DebugBrief::Context{.siteName = dash,
                                                       .slug = dash,
                                                       .branch = dash,
                                                       .liveURL = "",
                                                       .repoPath = std::nullopt,
                                                       .techStack = dash,
                                                       .deployment = dash}));
    // The agent has no state functions here, which reads as no error and zero staged changes.
    EXPECT_EQ(written[0].lastAgentError, std::nullopt);
    EXPECT_EQ(written[0].stagedChanges, 0);
    EXPECT_EQ(reply->prompt, written[0].prompt(AgentTarget::Codex, reply->briefPath));
}

}  // namespace
}  // namespace qv
