/*
 * Drives the deploy sheet's controller against a keyring in memory and a fake HTTP server. A hook
 * address goes from the field through saveHook to the keyring, and trigger reads it from the
 * keyring, not from the field. Loading, saving and triggering may finish later than the call that
 * starts them, so the tests wait for a visible effect before they check. Sheets opened in one test
 * share the fixture's site id and therefore the same stored hook.
 */
#include "Controllers/Sites/DeploymentController.h"

#include <gtest/gtest.h>

#include "Platform/Core/Http.h"
#include "Platform/Core/Keychain.h"
#include "Services/Deploy/DeploymentService.h"
#include "Support/ControlledSecretStore.h"
#include "Support/FakeServer.h"
#include "Support/RunUntilDone.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::FakeRequest;
using test::FakeResponse;
using test::FakeServer;

class DeploymentControllerTest : public ::testing::Test {
protected:
    std::shared_ptr<DeploymentController> sheet(DeploymentType type) {
        site.deployment = type;
        auto c = DeploymentController::create({keychain, std::make_shared<HttpClient>(), 5s}, site);
        bool loaded = false;
        // Connected before appeared(), so that the signal for the loaded field can't be missed.
        sigc::connection watch = c->signalChanged().connect([&] { loaded = true; });
        c->appeared();
        test::waitFor([&] { return loaded; }, "the hook field loaded from the keyring");
        // The handler holds a reference to the local flag, which is gone after the return while
        // the controller lives on and may signal again.
        watch.disconnect();
        return c;
    }

    DeployResult triggered(DeploymentController& c) {
        c.trigger();
        // Waits on isDeploying() and not on result(), because the banner of an earlier trigger may
        // still be there.
        EXPECT_TRUE(test::spinUntil([&] { return !c.isDeploying(); }));
        // A missing result turns into a failure text that no test expects, so it shows up as a
        // plain mismatch.
        return c.result().value_or(DeployResult::failed("no result"));
    }

    // Reads the keyring itself, so the tests see what was stored and not what the controller says.
    std::optional<std::string> stored() {
        return keychain->get(DeploymentService::hookKey(site.id));
    }

    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    // Built from secrets, which must stay declared above it: members are initialised in the order
    // of declaration.
    std::shared_ptr<Keychain> keychain = std::make_shared<Keychain>(secrets);
    FakeServer server;
    SiteWorkspace site;
};

TEST_F(DeploymentControllerTest, HostTextsAndBannerStyles) {
    struct Case {
        DeploymentType type;
        const char* heading;
        const char* symbol;
        bool hookForm;
    } cases[] = {
        {DeploymentType::CloudflarePages, "Cloudflare Pages", "cloud.fill", true},
        {DeploymentType::Vercel, "Vercel", "triangle.fill", true},
        {DeploymentType::Netlify, "Netlify", "network", true},
        {DeploymentType::GithubPages, "GitHub Pages", "book.pages", false},
        {DeploymentType::SshFtp, "SSH/SFTP", "terminal", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        DeploymentHostText text = deploymentHostText(c.type);
        EXPECT_EQ(text.heading, c.heading);
        EXPECT_EQ(text.symbol, c.symbol);
        // A host has either a hint, when it takes a hook, or a note, never both.
        EXPECT_EQ(text.hint.has_value(), c.hookForm);
        EXPECT_EQ(text.note.has_value(), !c.hookForm);
    }
    // Manual and automatic deploys count as success although no request is sent for them.
    EXPECT_TRUE(deployResultIsSuccess(DeployResult::manual()));
    EXPECT_TRUE(deployResultIsSuccess(DeployResult::autoDeployed()));
    EXPECT_FALSE(deployResultIsSuccess(DeployResult::noHook()));
    EXPECT_FALSE(deployResultIsSuccess(DeployResult::failed("HTTP 404")));
}

TEST_F(DeploymentControllerTest, HostsWithoutHooksAnswerWithoutARequest) {
    // The temporary pointer from sheet() lives to the end of the full expression, which keeps the
    // controller alive through the wait inside triggered().
    EXPECT_EQ(triggered(*sheet(DeploymentType::GithubPages)), DeployResult::autoDeployed());
    EXPECT_EQ(triggered(*sheet(DeploymentType::SshFtp)), DeployResult::manual());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(DeploymentControllerTest, TheFieldLoadsTheStoredHookUnlessTheUserTypedFirst) {
    // Stored with blanks and a line break around it; the field must show the address trimmed.
    keychain->set("  " + server.url("/hook") + "\n", DeploymentService::hookKey(site.id));
    auto loaded = sheet(DeploymentType::Netlify);
    EXPECT_EQ(loaded->hookURL(), server.url("/hook"));

    // The stored hook arrives after the user typed.
    auto held = std::make_shared<test::ControlledSecretStore>();
    held->put(DeploymentService::hookKey(site.id), server.url("/hook"));
    // Holding the store's answers makes the order certain: the typing below comes before the
    // stored hook arrives.
    held->hold(true);
    site.deployment = DeploymentType::Netlify;
    // Doesn't use sheet(), which would wait for the very load that is held back. No HTTP client is
    // needed since nothing is triggered.
    auto typing = DeploymentController::create({std::make_shared<Keychain>(held), nullptr}, site);
    typing->appeared();
    typing->setHookURL("typed");
    held->finishAll();
    ASSERT_TRUE(test::waitFor([&] { return held->pending() == 0; }, "the keyring's answer"));
    EXPECT_EQ(typing->hookURL(), "typed");
}

TEST_F(DeploymentControllerTest, SaveHookTrimsAppliesTheHookRuleAndClearsTheBanner) {
    auto c = sheet(DeploymentType::Netlify);
    // Also leaves a banner behind, which the refused save must keep and the accepted one must
    // clear.
    EXPECT_EQ(triggered(*c), DeployResult::noHook());  // nothing stored yet

    c->setHookURL("http://example.com/h");
    c->saveHook();
    EXPECT_EQ(c->hookProblem(), std::string("The deploy hook URL must start with https://."));
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_TRUE(c->result().has_value());

    c->setHookURL(" " + server.url("/hook"));
    c->saveHook();
    EXPECT_EQ(c->hookProblem(), std::nullopt);
    ASSERT_TRUE(test::spinUntil([&] { return !c->result().has_value(); }));
    EXPECT_EQ(stored(), server.url("/hook"));
    EXPECT_EQ(c->hookURL(), " " + server.url("/hook"));  // the field keeps what was typed

    // Blanks store an empty value, which reads back as no hook.
    c->setHookURL("   ");
    c->saveHook();
    // Compares with an empty string because the hook saved above already makes has_value() true.
    ASSERT_TRUE(test::spinUntil([&] { return stored() == std::optional<std::string>(""); }));
    EXPECT_EQ(triggered(*c), DeployResult::noHook());
    auto reopened = sheet(DeploymentType::Netlify);
    EXPECT_EQ(reopened->hookURL(), "");
}

TEST_F(DeploymentControllerTest, TriggerPostsToTheSavedHookOnly) {
    server.route("POST", "/hook", [](const FakeRequest& r) {
        EXPECT_EQ(r.header("User-Agent"), std::optional<std::string>("Quorvane"));
        EXPECT_TRUE(r.body.empty());
        return FakeResponse::text(200, "ok");
    });
    server.route("POST", "/missing",
                 [](const FakeRequest&) { return FakeResponse::text(404, "no"); });
    auto c = sheet(DeploymentType::Vercel);
    c->setHookURL(server.url("/hook"));  // typed, not saved
    EXPECT_EQ(triggered(*c), DeployResult::noHook());
    EXPECT_TRUE(server.requests().empty());

    c->saveHook();
    ASSERT_TRUE(test::spinUntil([&] { return stored().has_value(); }));
    EXPECT_EQ(triggered(*c), DeployResult::triggered());
    EXPECT_EQ(server.requests().size(), 1u);

    // Written past the controller, whose field still holds /hook. The 404 therefore shows that the
    // trigger reads the keyring each time.
    keychain->set(server.url("/missing"), DeploymentService::hookKey(site.id));
    DeployResult failed = triggered(*c);
    EXPECT_EQ(failed, DeployResult::failed("HTTP 404"));
    EXPECT_EQ(failed.note(), "Deploy failed: HTTP 404");
}

TEST_F(DeploymentControllerTest, ATriggerOutlivesItsSheet) {
    server.route("POST", "/hook", [](const FakeRequest&) {
        FakeResponse slow = FakeResponse::text(200, "ok");
        // The delay keeps the first request open while the second trigger, the 30 ms window and
        // the closing of the sheet take place.
        slow.delay = 100ms;
        return slow;
    });
    keychain->set(server.url("/hook"), DeploymentService::hookKey(site.id));
    auto c = sheet(DeploymentType::Netlify);
    c->trigger();
    ASSERT_TRUE(test::spinUntil([&] { return server.requests().size() == 1; }));
    EXPECT_TRUE(c->isDeploying());
    c->trigger();         // one at a time
    test::spinFor(30ms);  // a window for a second request to show in
    c.reset();            // the sheet closed: the request still goes out, its answer goes nowhere
    // Waits for the delayed answer, so that the count below covers the request's whole life.
    server.waitForEveryAnswer(1);
    EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
}  // namespace qv
