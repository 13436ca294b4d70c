/*
 * Checks how a site's host type and stored hook URL decide a deploy's outcome, and what goes over
 * the wire on the way. The fixture saves a hook in an in-memory keychain under a new site's id,
 * the service's trigger is run to completion, and the DeployResult is compared together with the
 * requests the fake server recorded. Where a reply is wanted, it is queued before the trigger that
 * will consume it.
 */
#include "Services/Deploy/DeploymentService.h"

#include <gtest/gtest.h>

#include <chrono>

#include "Platform/Core/SecretStore.h"
#include "Support/FakeServer.h"
#include "Support/RunUntilDone.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::FakeResponse;
using test::FakeServer;
using test::runUntilDone;

class DeploymentServiceTest : public ::testing::Test {
protected:
    DeploymentServiceTest() : service(keychain, nullptr, 10s) { site.name = "Site"; }

    // Each call draws a fresh id, so a hook saved for one case can't be found by the next. With
    // nullopt no key is written at all, while an empty string is stored as a value; both states
    // are exercised below.
    SiteWorkspace siteWith(DeploymentType type, std::optional<std::string> hook) {
        SiteWorkspace s = site;
        s.id = Uuid::generate();
        s.deployment = type;
        if (hook) keychain.set(*hook, DeploymentService::hookKey(s.id));
        return s;
    }

    // Declaration order matters here: members are built top to bottom, so the store must precede
    // the keychain that wraps it, and the keychain the service that is constructed with it.
    std::shared_ptr<MemorySecretStore> store = std::make_shared<MemorySecretStore>();
    Keychain keychain{store};
    FakeServer server;
    DeploymentService service;
    SiteWorkspace site;
};

TEST_F(DeploymentServiceTest, NotesAreTheUsersSentences) {
    EXPECT_EQ(DeployResult::triggered().note(),
              "Deploy hook fired \u2014 your host is rebuilding now.");
    EXPECT_EQ(DeployResult::autoDeployed().note(), "This host rebuilds automatically on push.");
    EXPECT_EQ(DeployResult::manual().note(),
              "No auto-deploy \u2014 sync the change to your server manually.");
    EXPECT_EQ(DeployResult::noHook().note(),
              "Add a deploy hook URL to trigger rebuilds from here.");
    EXPECT_EQ(DeployResult::failed("HTTP 404").note(), "Deploy failed: HTTP 404");
    EXPECT_EQ(DeployResult::noHook(), DeployResult::noHook());
    // Equality has to take in the message as well as the kind, and a failure with an empty message
    // must still differ from a missing hook.
    EXPECT_NE(DeployResult::failed("a"), DeployResult::failed("b"));
    EXPECT_NE(DeployResult::failed(""), DeployResult::noHook());
}

TEST_F(DeploymentServiceTest, HostsWithoutAHookSendNothing) {
    struct Case {
        DeploymentType type;
        std::optional<std::string> hook;
        DeployResult expected;
    };
    // A real address on the fake server, so a post made by mistake for the first two host types
    // would show up in its request list.
    const std::string hook = server.url("/hook");
    // The first two rows have a usable hook and still send nothing, because the host type decides
    // first. In the others the hook is absent, blank once trimmed, or no URL, and all of these
    // count as no hook, not as a failure.
    const Case cases[] = {
        {DeploymentType::GithubPages, hook, DeployResult::autoDeployed()},
        {DeploymentType::SshFtp, hook, DeployResult::manual()},
        {DeploymentType::Netlify, std::nullopt, DeployResult::noHook()},
        {DeploymentType::Vercel, " \n\t ", DeployResult::noHook()},
        {DeploymentType::CloudflarePages, "", DeployResult::noHook()},
        {DeploymentType::Netlify, "not a url", DeployResult::noHook()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.type)) + " " + c.hook.value_or("(none)"));
        EXPECT_EQ(runUntilDone(service.trigger(siteWith(c.type, c.hook))), c.expected);
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(DeploymentServiceTest, HookHostsPostToTheTrimmedHook) {
    for (DeploymentType type :
         {DeploymentType::CloudflarePages, DeploymentType::Vercel, DeploymentType::Netlify}) {
        SCOPED_TRACE(rawValue(type));
        server.enqueue(FakeResponse::text(204, ""));
        // The padding must be gone before the URL is used: the server should see path
        // "/build_hooks/abc" and query "token=x", with no trailing newline.
        SiteWorkspace s = siteWith(type, "  " + server.url("/build_hooks/abc?token=x") + "\n");
        EXPECT_EQ(runUntilDone(service.trigger(s), 15s), DeployResult::triggered());
        // Stops the test here if nothing arrived, since back() on an empty list is undefined.
        ASSERT_FALSE(server.requests().empty());
        const auto& r = server.requests().back();
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.path, "/build_hooks/abc");
        EXPECT_EQ(r.query, "token=x");
        EXPECT_EQ(r.header("User-Agent"), std::optional<std::string>("Quorvane"));
        EXPECT_TRUE(r.body.empty());
        EXPECT_FALSE(r.header("Content-Type").has_value());
    }
    // One request per host type, so a repeated post would be caught too.
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(DeploymentServiceTest, FailuresNameTheStatusOrTheTransportButNeverTheHook) {
    const std::string secretPath = "/hooks/SECRET-HOOK-ID";
    // The reply body repeats the secret path, so a failure note that quoted the body would leak
    // it.
    server.enqueue(FakeResponse::text(404, "no such hook " + secretPath));
    auto notFound = runUntilDone(
        service.trigger(siteWith(DeploymentType::Netlify, server.url(secretPath))), 15s);
    EXPECT_EQ(notFound, DeployResult::failed("HTTP 404"));
    EXPECT_EQ(notFound.note(), "Deploy failed: HTTP 404");

    // The hook's time limit is the service's; a short one keeps the test fast.
    DeploymentService impatient(keychain, nullptr, 300ms);
    FakeResponse slow = FakeResponse::text(200, "");
    // Ten times the 300ms limit, so the service gives up long before the reply is due.
    slow.delay = 3s;
    server.enqueue(slow);
    auto timedOut = runUntilDone(
        impatient.trigger(siteWith(DeploymentType::Vercel, server.url(secretPath))), 10s);
    EXPECT_EQ(timedOut, DeployResult::failed("The operation timed out."));

    auto refused = runUntilDone(
        service.trigger(siteWith(DeploymentType::Vercel, "http://127.0.0.1:1" + secretPath)), 15s);
    // Only the kind is compared, as the wording of a refused connection comes from the transport.
    EXPECT_EQ(refused.kind, DeployResult::Kind::Failed);
    for (const auto& result : {notFound, timedOut, refused}) {
        EXPECT_EQ(result.note().find("SECRET-HOOK-ID"), std::string::npos) << result.note();
    }
}

// Only the status counts: a body past the bound is not read on, and a body that trickles in is
// cut by the total limit, where each byte used to restart the idle one without end.
TEST_F(DeploymentServiceTest, AHooksBodyIsBoundedInSizeAndTime) {
    DeploymentService impatient(keychain, nullptr, 300ms);
    // One byte past the bound, the smallest body that exceeds it.
    const std::string big(DeploymentService::kHookReplyBytes + 1, 'b');
    // 10,000 chunks at 50ms apart would take about 500 seconds. Each gap is well under 300ms, so
    // an idle limit would never fire and only a limit on the total time ends it.
    FakeResponse drip = FakeResponse::stream(std::vector<std::string>(10'000, "d"), 50ms);
    FakeResponse dripError = drip;
    dripError.status = 503;
    struct Case {
        const char* name;
        FakeResponse response;
        DeployResult expected;
    } cases[] = {
        {"a long body after 200", FakeResponse::text(200, big), DeployResult::triggered()},
        {"a long body after 500", FakeResponse::text(500, big), DeployResult::failed("HTTP 500")},
        {"a body that trickles after 200", drip, DeployResult::triggered()},
        {"a body that trickles after 503", dripError, DeployResult::failed("HTTP 503")},
    };
    // Not const, because each response is moved into the server's queue; the expected result stays
    // intact for the comparison.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(std::move(c.response));
        EXPECT_EQ(runUntilDone(impatient.trigger(
                      siteWith(DeploymentType::Netlify, server.url("/hooks/abc")))),
                  c.expected);
    }
}

// These parse as URLs but have a refused scheme or host, so they fail with a message, unlike "not
// a url" above, which reads as no hook.
TEST_F(DeploymentServiceTest, HookMustUseHttpsOrLoopback) {
    for (const char* hook : {"http://example.com/hook", "ftp://example.com/hook",
                             "file:///etc/passwd", "javascript:alert(1)"}) {
        SCOPED_TRACE(hook);
        auto result = runUntilDone(service.trigger(siteWith(DeploymentType::Netlify, hook)));
        EXPECT_EQ(result, DeployResult::failed("The deploy hook URL must start with https://."));
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(DeploymentServiceTest, HookUrlIsReadTrimmedUnderTheSitesKey) {
    Uuid id = *Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e");
    // The id is parsed from lower case but written in upper case. Saved hooks are looked up by
    // this exact string, so changing its prefix or case would orphan them.
    EXPECT_EQ(DeploymentService::hookKey(id), "deployhook.0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_EQ(service.hookURL(id), std::nullopt);
    keychain.set("\n https://api.netlify.com/build_hooks/1 \t", DeploymentService::hookKey(id));
    EXPECT_EQ(service.hookURL(id),
              std::optional<std::string>("https://api.netlify.com/build_hooks/1"));
    // Overwriting with blanks reads the same as never having set a hook.
    keychain.set("   ", DeploymentService::hookKey(id));
    EXPECT_EQ(service.hookURL(id), std::nullopt);
}

}  // namespace
}  // namespace qv
