/*
 * Runs the built program as a separate process and drives it from outside, the way a local client
 * would. The test first writes a settings file and stores two secrets in the session's keyring,
 * then starts the program with its folders and service addresses redirected to temporary folders
 * and local fake servers. It learns the bridge's port and token from files the program publishes,
 * and sends its JSON requests over loopback. Finally it ends the program with SIGTERM and checks
 * the exit status and that those files are gone.
 */
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Platform/Core/BuildInfo.h"
#include "Platform/Core/Files.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/Keychain.h"
#include "Platform/Core/SecretStore.h"
#include "Services/Bridge/LocalBridge.h"
#include "Services/Settings/SettingsStore.h"
#include "Support/FakeServer.h"
#include "Support/LoopbackClient.h"
#include "Support/RunUntilDone.h"
#include "Support/SseEventBuilders.h"
#include "Support/TempDir.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

// The program built beside this test binary.
std::filesystem::path programPath() {
    // The link names the running test binary itself, so the result does not depend on the working
    // directory.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "quorvane";
}

// Starts the program with `overrides` on top of this process's environment; -1 on failure.
pid_t spawn(const std::map<std::string, std::string>& overrides) {
    // This is a copy, so the overrides never reach the test's own environment. Setting a variable
    // may reallocate the list, hence the reassignment in the loop.
    gchar** env = g_get_environ();
    for (const auto& [name, value] : overrides) {
        env = g_environ_setenv(env, name.c_str(), value.c_str(), TRUE);
    }
    // Held in a local because argv needs a writable pointer that stays valid through the spawn
    // call.
    std::string program = programPath().string();
    gchar* argv[] = {program.data(), nullptr};
    GPid pid = 0;
    GError* error = nullptr;
    // Without G_SPAWN_DO_NOT_REAP_CHILD, GLib would reap the child itself, and waitpid() could not
    // collect its exit status.
    bool started = g_spawn_async(nullptr, argv, env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                                 &pid, &error);
    g_strfreev(env);
    if (!started) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
        return -1;
    }
    return pid;
}

// spinUntil() looks again only when a main-loop source fires; files and children need polling.
template <class Condition>
bool pollUntil(Condition condition, std::chrono::milliseconds timeout) {
    // The callback does nothing: firing every 10 ms wakes the main loop, which makes spinUntil()
    // test the condition again.
    guint tick = g_timeout_add(
        10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    bool met = test::spinUntil(condition, timeout);
    // The callback always asks to continue, so the source would keep firing after the wait if it
    // were not removed.
    g_source_remove(tick);
    return met;
}

// Waits for the child to end; its wait status, or nullopt when it outlived `timeout`.
std::optional<int> waitForExit(pid_t pid, std::chrono::milliseconds timeout) {
    std::optional<int> status;
    pollUntil(
        [&] {
            int s = 0;
            // With WNOHANG, waitpid() returns 0 while the child runs and its pid once, when it is
            // reaped. The status is kept outside the lambda because a later call could not fetch
            // it again.
            if (::waitpid(pid, &s, WNOHANG) == pid) status = s;
            return status.has_value();
        },
        timeout);
    return status;
}

class ApplicationLaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(programPath())) GTEST_SKIP() << "the program is not built";
        // The program reads its secrets from the session's keyring: only touch the throw-away
        // one that the test runner makes beside a home folder in the temporary folder.
        const std::string home = g_get_home_dir();
        // The home folder must lie under the temporary folder: with /tmp, a home of /tmp/run/home
        // goes on and /home/ada skips.
        if (g_getenv("QV_TEST_HOST") == nullptr || !home.starts_with(g_get_tmp_dir())) {
            GTEST_SKIP() << "needs the private session of scripts/run-tests";
        }
    }

    void TearDown() override {
        // The check matters beyond tidiness: kill() with -1 signals every process the user may
        // signal. A child is still recorded here only when the test stopped early.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        // Null when the test was skipped or failed before storing its secrets, so the keyring is
        // then left alone.
        if (keyring_) {
            Keychain(keyring_).remove("github.token");
            Keychain(keyring_).remove("apikey.custom");
        }
    }

    // Sends the token line and one request on a connection, then strips the "OK\n" that
    // acknowledges the token: "OK\n{}" comes back as "{}". A timeout records a failure and returns
    // an empty string. The checks are EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    std::string ask(int port, const std::string& token, const std::string& request) {
        auto all = test::runUntilDone(
            test::exchange(port, {.first = "AUTH " + token + "\n", .second = request + "\n"}), 15s);
        EXPECT_TRUE(all.has_value());
        std::string text = all.value_or("");
        EXPECT_EQ(text.substr(0, 3), "OK\n");
        return text.size() > 3 ? text.substr(3) : "";
    }

    test::TempDir dir;
    pid_t pid_ = -1;
    std::shared_ptr<SecretStore> keyring_;
};

TEST_F(ApplicationLaunchTest, OpensItsBridgeAnswersAndLeavesNoTokenBehind) {
    test::FakeServer model;
    model.route("POST", "/v1/chat/completions", [](const test::FakeRequest&) {
        namespace sse = test::sse;
        // The answer is split over two events, so the reply checked later also shows that the
        // pieces are joined in order.
        return test::FakeResponse::stream(
            {sse::openai::text("The home page "), sse::openai::text("looks fine."), sse::done()});
    });
    test::FakeServer gitHub;

    const auto settingsDir = dir / "settings";
    const auto dataHome = dir / "data";
    std::filesystem::create_directories(settingsDir);
    {
        // Preparing the settings uses secrets held in memory; the ones the program should find go
        // into the real keyring below.
        auto keychain = std::make_shared<Keychain>(std::make_shared<MemorySecretStore>());
        SettingsStore prepared(settingsDir / "settings.json", keychain, dir / "unused.json");
        SiteWorkspace blog;
        blog.name = "Blog";
        blog.gitOwner = "ada";
        blog.gitRepo = "blog";
        SiteWorkspace shop;
        shop.name = "Shop";
        shop.gitOwner = "ada";
        shop.gitRepo = "shop";
        shop.techStack = TechStack::Astro;
        prepared.setWorkspaces({blog, shop});
        // Shop starts active so that the later "use" of Blog has a visible effect.
        prepared.setActiveWorkspaceID(shop.id);
        prepared.setLocalBridgeEnabled(true);
        // Port 0 leaves the choice to the system, so the test must read the actual port from
        // bridge.port.
        prepared.setLocalBridgePort(0);
        prepared.setProviderID("custom");
        prepared.setCustomBaseURL(model.url("/v1"));
        prepared.setCustomModel("local-test");
        // No automatic update check: it would leave this machine.
        prepared.setHasCompletedOnboarding(false);
    }
    keyring_ = std::make_shared<LibsecretStore>(kAppId);
    // Both secrets must be in place before the program starts and looks for them.
    Keychain(keyring_).set("ghp_launchtest", "github.token");
    Keychain(keyring_).set("sk-launchtest", "apikey.custom");

    pid_ = spawn({{"QV_SETTINGS_DIR", settingsDir.string()},
                  {"XDG_DATA_HOME", dataHome.string()},
                  {"XDG_CONFIG_HOME", (dir / "config").string()},
                  {"XDG_CACHE_HOME", (dir / "cache").string()},
                  {"QV_SYNC_DIR", (dir / "no-sync").string()},
                  {"QV_GITHUB_API_URL", gitHub.url()}});
    ASSERT_GT(pid_, 0);

    const auto bridgeDir = dataHome / "Quorvane";
    // Waits for both files, since the port alone is no use without the token.
    ASSERT_TRUE(pollUntil(
        [&] {
            return files::exists(bridgeDir / "bridge.port") &&
                   LocalBridge::readPublishedToken(bridgeDir).has_value();
        },
        30s))
        << "no bridge files";
    auto token = *LocalBridge::readPublishedToken(bridgeDir);
    int port = std::stoi(files::read(bridgeDir / "bridge.port").value_or("0"));
    ASSERT_GT(port, 0);

    auto ping = parseJson(ask(port, token, R"({"op":"ping"})"));
    ASSERT_TRUE(ping.has_value());
    EXPECT_EQ(ping->value("ok", false), true);

    std::optional<Json> sites = parseJson(ask(port, token, R"({"op":"sites"})"));
    ASSERT_TRUE(sites.has_value());
    ASSERT_TRUE(sites->contains("sites"));
    const Json& list = (*sites)["sites"];
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].value("name", ""), "Blog");
    // The fallback is the opposite of the expected value, so a missing field fails the check
    // instead of passing by default.
    EXPECT_EQ(list[0].value("active", true), false);
    EXPECT_EQ(list[1].value("name", ""), "Shop");
    EXPECT_EQ(list[1].value("techStack", ""), "Astro");
    EXPECT_EQ(list[1].value("active", false), true);

    auto used = parseJson(
        ask(port, token, R"({"op":"use","site":"blog","prompt":"How is the home page?"})"));
    ASSERT_TRUE(used.has_value());
    EXPECT_EQ(used->value("ok", false), true) << used->dump();
    EXPECT_EQ(used->value("reply", ""), "The home page looks fine.");
    // A count of -1 stands for a missing field, which keeps it apart from a real 0.
    EXPECT_EQ(used->value("committed", -1), 0);
    EXPECT_EQ(used->value("staged", -1), 0);
    ASSERT_EQ(model.requests().size(), 1u);
    // The settings were prepared without this key, so its arrival here shows that the program read
    // it from the keyring.
    EXPECT_EQ(model.requests()[0].header("Authorization"),
              std::optional<std::string>("Bearer sk-launchtest"));
    auto sent = parseJson(model.requests()[0].body);
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->value("model", ""), "local-test");
    EXPECT_EQ(gitHub.unexpectedRequests(), 0u);
    // "use" made the named site the active one.
    sites = parseJson(ask(port, token, R"({"op":"sites"})"));
    ASSERT_TRUE(sites.has_value());
    EXPECT_EQ((*sites)["sites"][0].value("active", false), true);

    ASSERT_EQ(::kill(pid_, SIGTERM), 0);
    auto status = waitForExit(pid_, 30s);
    ASSERT_TRUE(status.has_value()) << "still running after SIGTERM";
    // The child has been reaped and its pid may be reused, so TearDown must not signal it.
    pid_ = -1;
    // A process killed by an unhandled SIGTERM would fail here; passing means it caught the signal
    // and exited by itself. The exit code below has meaning only in that case.
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_FALSE(files::exists(bridgeDir / "bridge.token"));
    EXPECT_FALSE(files::exists(bridgeDir / "bridge.port"));
}

}  // namespace
}  // namespace qv
