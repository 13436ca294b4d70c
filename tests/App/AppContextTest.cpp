/*
 * Checks how the application's services work together in one context: saves offered to sync, the
 * launch work, the local bridge, the conversation history and the reading of secrets. Settings and
 * history that a run should find are written beforehand by separate stores, so they must be on
 * disk before the context is made. The secret and sync stores belong to the fixture and are shared
 * with the context, which lets a test count calls and send changes from outside. Results that come
 * from a worker are awaited by running the main loop.
 */
#include "App/AppContext.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Platform/Core/Files.h"
#include "Platform/Core/KeyValueSync.h"
#include "Platform/Core/Keychain.h"
#include "Platform/Core/Preferences.h"
#include "Platform/Core/SecretStore.h"
#include "Services/Bridge/LocalBridge.h"
#include "Services/Conversations/ConversationStore.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Sync/CloudSyncService.h"
#include "Support/FakeServer.h"
#include "Support/RunUntilDone.h"
#include "Support/TempDir.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

// A loopback port that nothing listens on right now.
int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, which asks the kernel to pick an unused one; getsockname then fills in
    // its choice. Closing the socket gives the port up so that the bridge can bind it.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Counts the reads that reach the keychain.
class CountingSecretStore final : public SecretStore {
public:
    // This is no coroutine itself, so the count rises at the call and not when the returned task
    // runs. The synchronous read counts as well, so a count of zero rules out both ways.
    Task<Result<std::optional<std::string>>> read(std::string account) override {
        ++reads;
        return inner.read(std::move(account));
    }
    Task<Result<void>> write(std::string account, std::string secret) override {
        return inner.write(std::move(account), std::move(secret));
    }
    Task<Result<void>> remove(std::string account) override {
        return inner.remove(std::move(account));
    }
    Result<std::optional<std::string>> readSync(const std::string& account) override {
        ++reads;
        return inner.readSync(account);
    }
    Result<void> writeSync(const std::string& account, const std::string& secret) override {
        return inner.writeSync(account, secret);
    }
    Result<void> removeSync(const std::string& account) override {
        return inner.removeSync(account);
    }

    MemorySecretStore inner;
    int reads = 0;
};

class AppContextTest : public ::testing::Test {
protected:
    // The settings file the next run starts from, written by a store of its own.
    void prepareSettings(const std::function<void(SettingsStore&)>& edit) {
        // The store lives only for this call. A context made later shares no memory with it and
        // has to load the edits from settings.json.
        auto keychain = std::make_shared<Keychain>(secrets);
        SettingsStore prepared(dir / "settings.json", keychain, dir / "production.json");
        edit(prepared);
    }

    // With a flag left false, that read happens without being asked for; with true it waits for
    // readConversations() or readSecrets().
    std::unique_ptr<AppContext> makeContext(bool readConversationsWhenAsked = false,
                                            bool readSecretsWhenAsked = false) {
        AppEnvironment environment;
        environment.readConversationsWhenAsked = readConversationsWhenAsked;
        environment.readSecretsWhenAsked = readSecretsWhenAsked;
        environment.settingsFile = dir / "settings.json";
        environment.conversationsFile = dir / "conversations.json";
        environment.preferencesFile = dir / "preferences.ini";
        environment.bridgeFolder = dir / "bridge";
        // The same objects go into each context of a test, so a key stored before the context
        // exists is found by it.
        environment.secrets = secrets;
        environment.sync = sync;
        environment.updater.http = std::make_shared<HttpClient>();
        environment.updater.currentVersion = "1.0.0";
        environment.updater.cachesFolder = dir / "cache";
        environment.updater.privateTempFolder = dir / "private";
        return std::make_unique<AppContext>(std::move(environment));
    }

    bool bridgeFilesExist() const {
        // Either file is enough, so false means that both are gone, while true does not prove that
        // both are there.
        return files::exists(dir / "bridge" / "bridge.token") ||
               files::exists(dir / "bridge" / "bridge.port");
    }

    test::TempDir dir;
    std::shared_ptr<CountingSecretStore> secrets = std::make_shared<CountingSecretStore>();
    std::shared_ptr<InMemoryKeyValueSync> sync = std::make_shared<InMemoryKeyValueSync>();
};

SiteWorkspace site(std::string name) {
    SiteWorkspace s;
    // Copied here and moved only in the last use; the other order would read a moved-from string.
    s.name = name;
    s.gitOwner = "ada";
    s.gitRepo = std::move(name);
    return s;
}

TEST_F(AppContextTest, EverySaveIsOfferedToSync) {
    // Switched on in the file and not through the context, so that the context's own writes start
    // from zero.
    prepareSettings([](SettingsStore& s) { s.setCloudSyncEnabled(true); });
    auto context = makeContext();
    EXPECT_EQ(sync->writes(), 0);  // loading the file saves nothing

    context->settings()->setModel("claude-test");
    ASSERT_EQ(sync->writes(), 1);
    auto stored = parseJson(sync->data(CloudSyncService::key()).value_or(""));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->value("model", ""), "claude-test");

    // With sync off the hook still runs, and the service declines.
    context->settings()->setCloudSyncEnabled(false);
    context->settings()->setModel("other");
    // Still one after two more changes: neither the save that switched sync off nor the one after
    // it was written.
    EXPECT_EQ(sync->writes(), 1);
}

TEST_F(AppContextTest, LaunchWorkPullsThenStartsTheBridgeAndObservesOnce) {
    prepareSettings([](SettingsStore& s) {
        s.setCloudSyncEnabled(true);
        s.setLocalBridgeEnabled(true);
        s.setLocalBridgePort(0);
        s.setWorkspaces({site("local")});
    });
    // Lies in the sync store before the context is made, as if another device had left it. The
    // names differ from the local ones, so it can be seen when the pull takes place.
    CloudSyncService::Payload remote;
    remote.workspaces = {site("synced")};
    remote.providerID = "anthropic";
    sync->setData(CloudSyncService::key(), remote.toJson().dump());

    auto context = makeContext();
    EXPECT_FALSE(context->bridge()->isRunning());  // nothing starts before the window shows
    EXPECT_EQ(context->settings()->workspaces()[0].name, "local");

    context->runLaunchWork();
    // Checked without running the main loop: the pull has to be finished when runLaunchWork()
    // returns.
    EXPECT_EQ(context->settings()->workspaces()[0].name, "synced");
    EXPECT_EQ(context->settings()->providerID(), "anthropic");
    EXPECT_EQ(sync->synchronizeCalls(), 1);
    ASSERT_TRUE(context->bridge()->isRunning());
    auto port = context->bridge()->port();
    ASSERT_TRUE(port.has_value());
    EXPECT_GE(*port, 49152);  // port 0 lets the bridge choose
    // The files are written on a worker.
    ASSERT_TRUE(test::spinUntil([&] { return context->bridge()->published(); }));
    EXPECT_EQ(files::read(dir / "bridge" / "bridge.port").value_or(""), std::to_string(*port));
    EXPECT_EQ(LocalBridge::readPublishedToken(dir / "bridge"), context->bridge()->token());

    // A fresh main window runs the launch work again; the observation is not doubled.
    auto firstToken = context->bridge()->token();
    context->runLaunchWork();
    // The two results belong together: the unchanged count shows that observing was not started
    // again, while the new token shows that the bridge was.
    EXPECT_EQ(sync->synchronizeCalls(), 1);
    EXPECT_NE(context->bridge()->token(), firstToken);

    int pulls = 0;
    context->settings()->signalChanged().connect([&](SettingsStore::Property p) {
        // Only workspace changes count, because one pull may report other properties too.
        if (p == SettingsStore::Property::Workspaces) ++pulls;
    });
    remote.workspaces = {site("again")};
    sync->receiveExternalChange(CloudSyncService::key(), remote.toJson().dump());
    test::waitFor([&] { return pulls >= 1; }, "the pull of the outside change");
    test::drainMainLoop();  // a doubled observation would pull again from work queued with it
    EXPECT_EQ(pulls, 1);
    EXPECT_EQ(context->settings()->workspaces()[0].name, "again");
}

TEST_F(AppContextTest, TheBridgeFollowsItsSwitchButNotItsPort) {
    auto context = makeContext();
    // Before the launch work the switch is not followed.
    context->settings()->setLocalBridgeEnabled(true);
    EXPECT_FALSE(context->bridge()->isRunning());
    // Back to off, so that the launch work has no reason to start the bridge and the later start
    // can only come from the switch.
    context->settings()->setLocalBridgeEnabled(false);

    context->runLaunchWork();
    EXPECT_FALSE(context->bridge()->isRunning());
    EXPECT_FALSE(bridgeFilesExist());

    const int first = freePort();
    // The port is set while the bridge is off: that alone starts nothing, but the start that
    // follows has to use it.
    context->settings()->setLocalBridgePort(first);
    EXPECT_FALSE(context->bridge()->isRunning());
    context->settings()->setLocalBridgeEnabled(true);
    ASSERT_TRUE(context->bridge()->isRunning());
    EXPECT_EQ(context->bridge()->port(), first);

    // Only the switch restarts it: a new port waits for the next start, and assigning the same
    // value again is no change.
    auto token = context->bridge()->token();
    context->settings()->setLocalBridgePort(freePort());
    context->settings()->setLocalBridgeEnabled(true);
    EXPECT_EQ(context->bridge()->port(), first);
    // A restart would show here even if the port stayed the same, because a new start brings a new
    // token.
    EXPECT_EQ(context->bridge()->token(), token);

    context->settings()->setLocalBridgeEnabled(false);
    EXPECT_FALSE(context->bridge()->isRunning());
    // Checked without waiting: the files have to be gone by the time the setter returns.
    EXPECT_FALSE(bridgeFilesExist());
}

TEST_F(AppContextTest, ShutdownSavesAndCleansUp) {
    prepareSettings([&](SettingsStore& s) {
        s.setHasCompletedOnboarding(true);
        s.setLocalBridgeEnabled(true);
    });
    auto context = makeContext();
    context->runLaunchWork();
    // Waits until the worker has written at least one file. Without this, the check at the end
    // could pass simply because there was nothing to remove.
    ASSERT_TRUE(test::spinUntil([&] { return bridgeFilesExist(); }, 2s));

    ChatMessage message;
    message.role = ChatRole::User;
    message.text = "Hello";
    context->conversations()->save(std::nullopt, {message}, std::nullopt, std::nullopt);
    context->shutdown();
    // Written before shutdown returns: nothing after it may run on the main loop.
    auto saved = files::read(dir / "conversations.json");
    ASSERT_TRUE(saved.has_value());
    EXPECT_NE(saved->find("Hello"), std::string::npos);
    EXPECT_FALSE(context->bridge()->isRunning());
    EXPECT_FALSE(bridgeFilesExist());
}

ChatMessage userMessage(std::string text) {
    ChatMessage message;
    message.role = ChatRole::User;
    message.text = std::move(text);
    return message;
}

TEST_F(AppContextTest, TheEngineGetsTheStoreAndReopensTheLastConversationAtLaunch) {
    Uuid remembered = Uuid::generate();
    {
        // Only the second conversation gets the remembered ID, so the transcript must come from it
        // and not from "Older". The block closes this store before the context opens the same
        // file, and flush() puts both conversations on disk first.
        ConversationStore earlier(dir / "conversations.json");
        earlier.save("Older", {userMessage("first")}, std::nullopt, std::nullopt);
        earlier.save("Last", {userMessage("where were we")}, std::nullopt, remembered);
        earlier.flush();
        // Stands for what an earlier run left behind: the preference that tells the engine which
        // conversation was open.
        Preferences(dir / "preferences.ini")
            .setString(AgentEngine::kCurrentConversationKey, remembered.str());
    }
    auto context = makeContext();
    EXPECT_EQ(context->engine()->conversationStore(), context->conversations());
    EXPECT_TRUE(context->engine()->transcript().empty());

    // The history is read off the main thread; the conversation comes back once it is.
    context->runLaunchWork();
    EXPECT_TRUE(context->engine()->transcript().empty());
    ASSERT_TRUE(test::spinUntil([&] { return !context->engine()->transcript().empty(); }));
    ASSERT_EQ(context->engine()->transcript().size(), 1u);
    EXPECT_EQ(context->engine()->transcript()[0].text, "where were we");
    EXPECT_EQ(context->engine()->currentConversationID(), remembered);

    // The menu's New Chat: an empty conversation, nothing remembered any more.
    context->newChat();
    EXPECT_TRUE(context->engine()->transcript().empty());
    EXPECT_EQ(context->engine()->currentConversationID(), std::nullopt);
    // The stored ID has to go as well, or the next launch would bring the old conversation back.
    EXPECT_EQ(context->preferences()->string(AgentEngine::kCurrentConversationKey), std::nullopt);
}

// The running program reads the history after its first frame: until then the launch work only
// waits for it.
TEST_F(AppContextTest, AHistoryReadWhenAskedReopensTheLastConversationOnceAsked) {
    Uuid remembered = Uuid::generate();
    {
        ConversationStore earlier(dir / "conversations.json");
        earlier.save("Last", {userMessage("where were we")}, std::nullopt, remembered);
        earlier.flush();
        Preferences(dir / "preferences.ini")
            .setString(AgentEngine::kCurrentConversationKey, remembered.str());
    }
    // The first flag holds the history back, so the launch work finds nothing to reopen yet.
    auto context = makeContext(true);
    context->runLaunchWork();
    // Gives a read that was started too early the time to show itself. A history nobody has asked
    // for yet counts as loading, not as empty, which is what keeps the launch work waiting.
    test::spinFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(context->conversations()->loading());
    EXPECT_TRUE(context->engine()->transcript().empty());

    // This call is what starts the read; the conversation is then reopened without running the
    // launch work again.
    context->readConversations();
    ASSERT_TRUE(test::spinUntil([&] { return !context->engine()->transcript().empty(); }));
    EXPECT_EQ(context->engine()->transcript()[0].text, "where were we");
    EXPECT_EQ(context->engine()->currentConversationID(), remembered);
}

TEST_F(AppContextTest, ShutdownWritesTheOpenConversationAtOnce) {
    auto context = makeContext();
    context->runLaunchWork();
    // Only the debounced autosave is pending; shutdown must not rely on it.
    context->engine()->setTranscript({userMessage("keep me")});
    // The main loop does not run between the change and this call, so a delayed save has no chance
    // to write the text first.
    context->shutdown();
    auto saved = files::read(dir / "conversations.json");
    ASSERT_TRUE(saved.has_value());
    EXPECT_NE(saved->find("keep me"), std::string::npos);
}

TEST_F(AppContextTest, KeyAndAccountReadsWaitUntilAskedWhenToldTo) {
    // Stored once before the loop, so both contexts find the same key and differ only in when they
    // read it.
    Keychain(secrets).set("sk-test", "apikey.anthropic");
    for (const bool whenAsked : {false, true}) {
        SCOPED_TRACE(whenAsked ? "when asked" : "at once");
        // The store is shared by both passes, and saving the key may itself have read from it, so
        // the count starts afresh each time.
        secrets->reads = 0;
        auto context = makeContext(false, whenAsked);
        auto paired = [&] {
            return context->settings()->pairedProviderIDs().contains("anthropic");
        };
        if (whenAsked) {
            // Lets work queued by the constructor run first, so that zero reads means none was
            // started and not that one was still waiting its turn.
            test::drainMainLoop();
            EXPECT_EQ(secrets->reads, 0);
            EXPECT_FALSE(paired());
            context->readSecrets();
        }
        ASSERT_TRUE(test::spinUntil(paired));
        // Asking again, or late, reads nothing more.
        const int reads = secrets->reads;
        context->readSecrets();
        test::drainMainLoop();
        EXPECT_EQ(secrets->reads, reads);
    }
}

// The sites' readiness shows in the first frame (the top bar's dot), so it is read at once.
TEST_F(AppContextTest, ReadinessIsReadAtOnceWhileKeysWait) {
    Keychain(secrets).set("sk-test", "apikey.anthropic");
    Keychain(secrets).set("ghp-test", Keychain::githubTokenKey(std::nullopt));
    SiteWorkspace blog = site("blog");
    // The workspace is stored with its ID, by which the check below recognises it in the new
    // context.
    prepareSettings([&](SettingsStore& s) { s.setWorkspaces({blog}); });
    auto context = makeContext(false, true);
    // readSecrets() is not called in this test, so readiness has to arrive by itself although the
    // other secrets are held back.
    ASSERT_TRUE(test::spinUntil(
        [&] { return context->settings()->readyWorkspaceIDs().contains(blog.id); }));
    test::drainMainLoop();
    // A provider key is in the store and yet not reported even after the queue has run dry, so
    // reading the readiness did not set off the reads that are meant to wait.
    EXPECT_TRUE(context->settings()->pairedProviderIDs().empty());
}

}  // namespace
}  // namespace qv
