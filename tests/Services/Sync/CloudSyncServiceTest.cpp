/*
 * Checks how settings travel between machines through a shared key-value store: what a save
 * pushes, what a pull applies, how switching sync on merges both sides and which payloads are
 * refused. A helper ties a settings store to its sync service, so that a saved assignment reaches
 * the service through a callback and is pushed from there. The first group runs one machine
 * against an in-memory store into which the test injects outside changes. The second runs two
 * machines on one real folder, where writes land in the background and the tests flush or wait
 * before they compare.
 */
#include "Services/Sync/CloudSyncService.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/Core/Files.h"
#include "Platform/Core/SecretStore.h"
#include "Services/Settings/SettingsStore.h"
#include "Support/FolderWatch.h"
#include "Support/RunUntilDone.h"
#include "Support/TempDir.h"

namespace fs = std::filesystem;

namespace qv {
namespace {

using namespace std::chrono_literals;

SiteWorkspace site(const char* name) {
    SiteWorkspace s;
    s.name = name;
    s.gitOwner = "octo";
    s.gitRepo = name;
    return s;
}

// One machine: its settings file, its view of the shared store and its sync service, wired the
// way the application shell wires them.
struct Machine {
    Machine(const fs::path& folder, std::shared_ptr<KeyValueSync> kv) : store(std::move(kv)) {
        settings = std::make_shared<SettingsStore>(
            folder / "settings.json",
            std::make_shared<Keychain>(std::make_shared<MemorySecretStore>()),
            folder / "production" / "settings.json");
        sync = std::make_shared<CloudSyncService>(store);
        // The callback is stored inside the settings object. Capturing that object by a shared
        // pointer would form a cycle that keeps it alive for good, so both sides are held weakly
        // and locked for the length of a push.
        std::weak_ptr<CloudSyncService> weakSync = sync;
        std::weak_ptr<SettingsStore> weakSettings = settings;
        settings->onPersist = [weakSync, weakSettings] {
            auto s = weakSync.lock();
            auto st = weakSettings.lock();
            if (s && st) s->push(*st);
        };
        // The handler counts into this object through its address, so a Machine has to stay where
        // it was built.
        settings->signalChanged().connect([this](SettingsStore::Property) { ++settingsChanges; });
    }

    std::shared_ptr<KeyValueSync> store;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<CloudSyncService> sync;
    int settingsChanges = 0;
};

class CloudSyncServiceTest : public ::testing::Test {
protected:
    // Builds a payload in which the values differ from a new machine's defaults and remembers it
    // in remote_ for later comparison. A second call replaces that record.
    std::string remotePayload(const std::string& model = "gpt-remote") {
        CloudSyncService::Payload p;
        p.workspaces = {site("remote-a"), site("remote-b")};
        // Accounts never sync, but a site keeps naming the account it was set up with.
        p.workspaces[0].githubCredentialID = Uuid::generate();
        // The second site is the active one, so code that simply took the first would be noticed.
        p.activeWorkspaceID = p.workspaces[1].id;
        p.providerID = "anthropic";
        p.model = model;
        p.autoCommit = true;
        p.smartRouting = true;
        p.routingStrategy = RoutingStrategy::Budget;
        p.themeMode = ThemeMode::Dark;
        remote_ = p;
        return dumpJson(p.toJson());
    }

    test::TempDir dir_;
    std::shared_ptr<InMemoryKeyValueSync> kv_ = std::make_shared<InMemoryKeyValueSync>();
    // Built from the folder and the shared store above, so it has to be declared after them.
    Machine machine_{dir_.path(), kv_};
    CloudSyncService::Payload remote_;
};

TEST_F(CloudSyncServiceTest, KeyAndPayloadForm) {
    EXPECT_EQ(CloudSyncService::key(), "app.quorvane.Quorvane.sync.v1");
    auto& s = *machine_.settings;
    s.setWorkspaces({site("one")});
    // The site was assigned while sync was off and has not been sent. Switching sync on is itself
    // a saved assignment, and its push carries the site along.
    s.setCloudSyncEnabled(true);
    auto stored = kv_->data(CloudSyncService::key());
    ASSERT_TRUE(stored);
    // Spells out the payload key by key, in the order of the stored text. There is no
    // activeWorkspaceID because no site was made active.
    Json expected = Json::object();
    expected["workspaces"] = Json::array({s.workspaces()[0].toJson()});
    expected["providerID"] = "openai";
    expected["model"] = "";
    expected["autoCommit"] = false;
    expected["smartRouting"] = false;
    expected["routingStrategy"] = "Code";
    expected["themeMode"] = "System";
    EXPECT_EQ(*stored, dumpJson(expected));
    EXPECT_EQ(CloudSyncService::Payload::fromJson(*parseJson(*stored)),
              CloudSyncService::Payload::from(s));
}

TEST_F(CloudSyncServiceTest, EverySaveWithSyncOnPushesTheEightValues) {
    auto& s = *machine_.settings;
    s.setModel("local");
    EXPECT_EQ(kv_->writes(), 0);  // sync off

    s.setCloudSyncEnabled(true);
    // One write for the assignment that switched sync on; the earlier model change was not sent
    // when it was made.
    EXPECT_EQ(kv_->writes(), 1);
    machine_.sync->push(s);  // the behaviour tab pushes once more
    EXPECT_EQ(kv_->writes(), 2);
    std::string before = *kv_->data(CloudSyncService::key());

    // A setting that never syncs still pushes, with the synced values unchanged.
    s.setCompletionSound(NotificationSound::Glass);
    EXPECT_EQ(kv_->writes(), 3);
    EXPECT_EQ(*kv_->data(CloudSyncService::key()), before);
    EXPECT_EQ(before.find("Glass"), std::string::npos);
    // The note speaks of values taken from the shared store, so pushing alone leaves it empty.
    EXPECT_EQ(machine_.sync->lastSyncNote(), std::nullopt);
}

TEST_F(CloudSyncServiceTest, NothingMovesWhenSyncIsOffOrNobodyIsSignedIn) {
    // Places a value in the store as if another machine had written it. It does not add to
    // writes(), which is why that count can still be zero at the end.
    kv_->receiveExternalChange(CloudSyncService::key(), remotePayload());
    auto& s = *machine_.settings;

    machine_.sync->pull(s);  // sync off
    EXPECT_TRUE(s.workspaces().empty());

    // Signing out comes before sync is switched on, so the join, the push and the pull are all
    // tried without an account.
    kv_->setSignedIn(false);
    s.setCloudSyncEnabled(true);
    s.setModel("x");
    machine_.sync->pull(s);
    EXPECT_EQ(kv_->writes(), 0);
    EXPECT_TRUE(s.workspaces().empty());
    EXPECT_EQ(machine_.sync->lastSyncNote(), std::nullopt);
}

TEST_F(CloudSyncServiceTest, APullReplacesTheEightValuesWithoutPushingBack) {
    auto& s = *machine_.settings;
    s.setWorkspaces({site("local")});
    s.setCompletionSound(NotificationSound::Pop);
    s.setCloudSyncEnabled(true);
    kv_->receiveExternalChange(CloudSyncService::key(), remotePayload());
    // Both counters are read after the setup, so the differences below belong to the pull alone.
    int writes = kv_->writes();
    int changes = machine_.settingsChanges;

    machine_.sync->pull(s);
    EXPECT_EQ(CloudSyncService::Payload::from(s), remote_);
    EXPECT_EQ(s.completionSound(), NotificationSound::Pop);  // never synced
    EXPECT_EQ(machine_.settingsChanges - changes, 8);        // eight saves
    // The eight assignments each call onPersist and so reach push. The unchanged write count shows
    // that push holds back while a pull is being applied; otherwise the value would be sent
    // straight back.
    EXPECT_EQ(kv_->writes(), writes);
    EXPECT_EQ(machine_.sync->lastSyncNote(), "Synced from the sync folder.");
    EXPECT_FALSE(machine_.sync->isApplyingRemote());
    // The pulled values are saved to this machine's own file in the background, so the flush has
    // to come before the read.
    s.flush();
    auto saved = parseJson(files::read(s.file()).value());
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["model"], "gpt-remote");
}

TEST_F(CloudSyncServiceTest, APayloadWithoutActiveSiteClearsTheLocalOne) {
    auto& s = *machine_.settings;
    s.setWorkspaces({site("a")});
    s.setActiveWorkspaceID(s.workspaces()[0].id);
    s.setCloudSyncEnabled(true);
    Json payload = *parseJson(remotePayload());
    // In a pull, a missing key means that no site is active, and the local choice is cleared.
    // Joining treats the same payload differently and keeps the local choice.
    payload.erase("activeWorkspaceID");
    kv_->receiveExternalChange(CloudSyncService::key(), dumpJson(payload));
    machine_.sync->pull(s);
    EXPECT_EQ(s.activeWorkspaceID(), std::nullopt);
    EXPECT_EQ(s.workspaces().size(), 2u);
}

TEST_F(CloudSyncServiceTest, ABadPayloadIsIgnoredWhole) {
    auto& s = *machine_.settings;
    s.setModel("mine");
    s.setCloudSyncEnabled(true);
    // The cases up to the bad id start from this valid payload and change one key, so a refusal
    // can be put down to that key. The last two are not objects at all.
    Json good = *parseJson(remotePayload());
    auto without = [&](const char* key) {
        Json j = good;
        j.erase(key);
        return dumpJson(j);
    };
    auto with = [&](const char* key, Json value) {
        Json j = good;
        j[key] = std::move(value);
        return dumpJson(j);
    };
    const std::pair<const char*, std::string> cases[] = {
        {"no model", without("model")},
        {"no workspaces", without("workspaces")},
        {"unknown strategy", with("routingStrategy", "Fastest")},
        {"lower-case theme", with("themeMode", "dark")},
        {"string flag", with("autoCommit", "true")},
        {"site not an object", with("workspaces", Json::array({good["workspaces"][0], 5}))},
        {"bad active id", with("activeWorkspaceID", "not-a-uuid")},
        {"array", "[]"},
        {"not json", "{\"workspaces\":"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        kv_->receiveExternalChange(CloudSyncService::key(), text);
        int changes = machine_.settingsChanges;
        machine_.sync->pull(s);
        // No change signal at all shows that the payload was checked before anything was assigned,
        // and not abandoned halfway.
        EXPECT_EQ(machine_.settingsChanges, changes);
        EXPECT_EQ(s.model(), "mine");
        EXPECT_EQ(machine_.sync->lastSyncNote(), std::nullopt);
    }
}

TEST_F(CloudSyncServiceTest, SwitchingSyncOnJoinsTheSharedValueInsteadOfReplacingIt) {
    auto& s = *machine_.settings;
    SiteWorkspace mine = site("mine");
    s.setWorkspaces({mine});
    s.setActiveWorkspaceID(mine.id);
    s.setModel("local-model");
    kv_->receiveExternalChange(CloudSyncService::key(), remotePayload());

    // A value is already shared when sync goes on, so this one assignment merges both sides,
    // applies the result here and pushes it.
    s.setCloudSyncEnabled(true);
    std::vector<Uuid> ids;
    for (const SiteWorkspace& w : s.workspaces()) ids.push_back(w.id);
    // The shared sites come first in their own order, followed by the local site whose id they do
    // not contain.
    EXPECT_EQ(ids,
              (std::vector<Uuid>{remote_.workspaces[0].id, remote_.workspaces[1].id, mine.id}));
    // The shared value's own settings hold; what was pushed is what this machine now has.
    EXPECT_EQ(s.model(), "gpt-remote");
    EXPECT_EQ(s.activeWorkspaceID(), remote_.activeWorkspaceID);
    auto pushed =
        CloudSyncService::Payload::fromJson(*parseJson(*kv_->data(CloudSyncService::key())));
    EXPECT_EQ(pushed, CloudSyncService::Payload::from(s));
    EXPECT_EQ(machine_.sync->lastSyncNote(), "Synced from the sync folder.");

    // The tab's own push, later saves and switching off and on again add nothing twice.
    machine_.sync->push(s);
    s.setAutoCommit(false);
    s.setCloudSyncEnabled(false);
    s.setCloudSyncEnabled(true);
    // Two shared sites and one local make three. Joining again finds these ids already present and
    // adds nothing.
    EXPECT_EQ(s.workspaces().size(), 3u);
}

TEST_F(CloudSyncServiceTest, JoiningWithoutASharedValueOrActiveSite) {
    auto& s = *machine_.settings;
    SiteWorkspace mine = site("mine");
    s.setWorkspaces({mine});
    s.setActiveWorkspaceID(mine.id);
    s.setCloudSyncEnabled(true);  // nothing shared yet: the local value is pushed as it is
    EXPECT_EQ(s.workspaces(), std::vector<SiteWorkspace>{mine});
    EXPECT_EQ(machine_.sync->lastSyncNote(), std::nullopt);
    // Switched off so that the shared value can be exchanged and the next switch-on is a new join.
    s.setCloudSyncEnabled(false);

    // A shared value naming no active site keeps this machine's choice.
    Json payload = *parseJson(remotePayload());
    payload.erase("activeWorkspaceID");
    kv_->receiveExternalChange(CloudSyncService::key(), dumpJson(payload));
    s.setCloudSyncEnabled(true);
    EXPECT_EQ(s.activeWorkspaceID(), mine.id);
    // The two sites of the shared value plus this machine's own.
    EXPECT_EQ(s.workspaces().size(), 3u);
}

TEST_F(CloudSyncServiceTest, ObservedChangesArePulled) {
    auto& s = *machine_.settings;
    s.setCloudSyncEnabled(true);
    machine_.sync->startObserving(machine_.settings);
    kv_->receiveExternalChange(CloudSyncService::key(), remotePayload());
    // There is no pull call and no wait: the in-memory store has reported the change by the time
    // receiveExternalChange returns.
    EXPECT_EQ(s.model(), "gpt-remote");
    EXPECT_EQ(machine_.sync->lastSyncNote(), "Synced from the sync folder.");
}

class CloudSyncFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "Sync");
        // Open to the owner alone, because a folder that others can write to is refused as a sync
        // folder; the last test shows this.
        fs::permissions(dir_ / "Sync", fs::perms(0700));
        fs::create_directories(dir_ / "laptop");
        fs::create_directories(dir_ / "desktop");
    }
    test::TempDir dir_;
};

TEST_F(CloudSyncFolderTest, TwoMachinesSharingASyncFolder) {
    // Each machine gets its own object on the same folder, so the two meet through the files and
    // not through shared memory.
    auto laptopFolder = std::make_shared<FolderKeyValueSync>(dir_ / "Sync");
    auto desktopFolder = std::make_shared<FolderKeyValueSync>(dir_ / "Sync");
    Machine laptop(dir_ / "laptop", laptopFolder);
    Machine desktop(dir_ / "desktop", desktopFolder);
    // Each join lands before the next step: a join still on its way could land after the
    // laptop's change and win as the newer value.
    laptop.settings->setCloudSyncEnabled(true);
    laptopFolder->flush();
    desktop.settings->setCloudSyncEnabled(true);
    desktopFolder->flush();
    // The desktop's join has written to the folder too. Observing starts after it, so the laptop's
    // note is still empty for the last check unless the desktop sends something back later.
    laptop.sync->startObserving(laptop.settings);
    desktop.sync->startObserving(desktop.settings);

    laptop.settings->setWorkspaces({site("blog")});
    laptop.settings->setThemeMode(ThemeMode::Light);
    // A push carries all the synced values, so once the later change, the theme, has arrived the
    // sites assigned before it must be there as well.
    ASSERT_TRUE(
        test::spinUntil([&] { return desktop.settings->themeMode() == ThemeMode::Light; }));
    EXPECT_EQ(desktop.settings->workspaces(), laptop.settings->workspaces());
    EXPECT_EQ(desktop.sync->lastSyncNote(), "Synced from the sync folder.");
    // Whatever the desktop wrote as it pulled is in the folder before the marker the laptop
    // waits for.
    desktopFolder->flush();
    // Proves that something did not happen without waiting for a fixed time: when the laptop's
    // watch has seen the marker, it has also been through whatever was written before it.
    ASSERT_TRUE(test::watchesCaughtUp(dir_ / "Sync", {laptopFolder.get()}));
    // The desktop's pull did not echo back as a change for the laptop.
    EXPECT_EQ(laptop.sync->lastSyncNote(), std::nullopt);
}

TEST_F(CloudSyncFolderTest, ASecondMachineSwitchingSyncOnKeepsBothMachinesSites) {
    auto laptopFolder = std::make_shared<FolderKeyValueSync>(dir_ / "Sync");
    Machine laptop(dir_ / "laptop", laptopFolder);
    Machine desktop(dir_ / "desktop", std::make_shared<FolderKeyValueSync>(dir_ / "Sync"));
    laptop.settings->setWorkspaces({site("blog")});
    laptop.settings->setCloudSyncEnabled(true);
    laptop.sync->startObserving(laptop.settings);
    // The laptop's value has reached the shared folder before the desktop joins.
    laptopFolder->flush();
    desktop.settings->setWorkspaces({site("shop")});
    // The desktop observes while its sync is still off, so the blog already in the folder is not
    // taken over until the join.
    desktop.sync->startObserving(desktop.settings);

    desktop.settings->setCloudSyncEnabled(true);
    // The merge takes place inside the assignment above, so the desktop is checked at once: the
    // shared site first, then its own.
    ASSERT_EQ(desktop.settings->workspaces().size(), 2u);
    EXPECT_EQ(desktop.settings->workspaces()[0].name, "blog");
    EXPECT_EQ(desktop.settings->workspaces()[1].name, "shop");
    // The laptop learns of the merged list from its watch on the folder, which takes a moment, so
    // it is given up to three seconds.
    ASSERT_TRUE(test::spinUntil([&] { return laptop.settings->workspaces().size() == 2; }, 3s));
    EXPECT_EQ(laptop.settings->workspaces(), desktop.settings->workspaces());
}

TEST_F(CloudSyncFolderTest, AFolderOthersCanWriteIsNoSync) {
    // Lets other users write to the folder, which makes the machine go without sync: neither the
    // switch-on nor the model change may leave a file there.
    fs::permissions(dir_ / "Sync", fs::perms(0777));
    Machine laptop(dir_ / "laptop", std::make_shared<FolderKeyValueSync>(dir_ / "Sync"));
    laptop.settings->setCloudSyncEnabled(true);
    laptop.settings->setModel("x");
    EXPECT_TRUE(fs::is_empty(dir_ / "Sync"));

    // A sync folder that does not exist must not be created by switching sync on.
    Machine noFolder(dir_ / "desktop", std::make_shared<FolderKeyValueSync>(dir_ / "missing"));
    noFolder.settings->setCloudSyncEnabled(true);
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

}  // namespace
}  // namespace qv
