/*
 * Runs the settings store against real files in a temporary folder: what it loads, what it writes
 * back, when it puts an unusable original aside and what it reports when a read or a save fails.
 * The fixture hands out stores on one shared path and remembers them weakly, so that its helpers
 * can finish pending background saves before they look at the disk. A typical case puts a file in
 * place, builds a store, assigns a value and compares the bytes on disk. Some cases give the store
 * a read begun beforehand on a worker and expect the result of an ordinary load.
 */
#include "Services/Settings/SettingsStore.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "Platform/Core/Files.h"
#include "Services/Settings/SettingsFileRead.h"
#include "Support/FileFaults.h"
#include "Support/RunUntilDone.h"
#include "Support/TempDir.h"

namespace qv {
namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    // Builds a fresh store on the shared file with every call, so a second call loads what the
    // first one saved. A store made directly with make_shared is unknown to the helpers below, and
    // a test with saves pending in such a store has to flush it itself.
    std::shared_ptr<SettingsStore> open() {
        auto store = std::make_shared<SettingsStore>(file_, keychain_, production_);
        opened_.push_back(store);
        return store;
    }

    // A failed ASSERT leaves just this helper, and the calling test goes on with whatever file is
    // there.
    void writeFile(std::string_view text) { ASSERT_TRUE(files::writeAtomic(file_, text)); }

    // Saves are written in the background: what the stores still open have saved, first.
    void flushAll() const {
        // The references are weak so that this list does not keep a store alive past the end of
        // its test block; one that is already gone is skipped.
        for (const auto& weak : opened_) {
            if (auto store = weak.lock()) store->flush();
        }
    }

    // Flushes first, so the text includes assignments made just before the call. When the read
    // gives nothing the marker comes back, and a comparison then fails with readable output.
    std::string fileText() const {
        flushAll();
        return files::read(file_).value_or("<missing>");
    }

    // Copies set aside next to the settings file.
    std::vector<std::filesystem::path> setAside() const {
        // The copy is made by a save and not by the load, so pending saves must finish before the
        // folder is listed.
        flushAll();
        std::vector<std::filesystem::path> out;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
            if (entry.path().filename().string().starts_with("settings.json.unreadable-")) {
                out.push_back(entry.path());
            }
        }
        // Directory order is unspecified. Callers check the size first and index the result only
        // when it holds one entry.
        return out;
    }

    // Members are built in the order they are declared, and the two paths below are made from this
    // folder, so it has to stay first.
    test::TempDir dir_;
    std::filesystem::path file_ = dir_ / "settings.json";
    // Differs from file_, so the guard that keeps a test host from writing the production file
    // does not hold back the ordinary saves of these tests.
    std::filesystem::path production_ = dir_ / "production" / "settings.json";
    std::shared_ptr<Keychain> keychain_ =
        std::make_shared<Keychain>(std::make_shared<MemorySecretStore>());
    std::vector<std::weak_ptr<SettingsStore>> opened_;
};

// The exact bytes of a store holding nothing but defaults; key order and the lack of spaces count.
// The activeWorkspaceID key is absent because no site is active.
constexpr const char* kDefaultsJson =
    R"({"workspaces":[],"providerID":"openai","model":"","autoCommit":false,)"
    R"("smartRouting":false,"routingStrategy":"Code","themeMode":"System",)"
    R"("hasCompletedOnboarding":false,"customBaseURL":"","customModel":"",)"
    R"("cloudSyncEnabled":false,"githubAccounts":[],"localBridgeEnabled":false,)"
    R"("localBridgePort":0,"preferOnDevice":false,"updateFeedURL":"",)"
    R"("notificationSoundsEnabled":true,"completionSound":"Tink","errorSound":"Basso"})";

TEST_F(SettingsStoreTest, NoFileMeansDefaultsAndNoWriteUntilTheFirstAssignment) {
    auto store = open();
    EXPECT_FALSE(files::exists(file_));
    EXPECT_EQ(store->providerID(), "openai");
    EXPECT_EQ(store->routingStrategy(), RoutingStrategy::Code);
    EXPECT_EQ(store->completionSound(), NotificationSound::Tink);
    EXPECT_TRUE(store->notificationSoundsEnabled());

    // Assigns the value the model already has. The assignment alone has to create the file, which
    // then holds the defaults.
    store->setModel("");
    EXPECT_EQ(fileText(), kDefaultsJson);

    struct stat info {};
    ASSERT_EQ(::stat(file_.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group and others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const Uuid active = Uuid::generate();
    store->setActiveWorkspaceID(active);
    // The optional key has a fixed place. The searched text starts with the comma after the
    // workspaces and ends with the providerID key, so a match proves the position as well as the
    // value.
    EXPECT_NE(fileText().find(R"(,"activeWorkspaceID":")" + active.str() + R"(","providerID")"),
              std::string::npos);
}

TEST_F(SettingsStoreTest, WhatOneStoreWritesAnotherReadsBackIdentically) {
    {
        // This store goes out of scope with the block, and fileText can flush only stores that are
        // still alive, so the text read afterwards relies on the saves having landed by then.
        auto store = open();
        SiteWorkspace site;
        site.name = "Shop";
        // The profile is partly empty and the second site below is wholly default, so empty fields
        // have to survive the round trip too.
        site.siteProfile = SiteProfile{"calm", "", "", "", "", ""};
        site.deploymentConfig = {{"liveURL", "https://shop.example"}};
        GitHubCredential account{Uuid::generate(), "Work", "octo"};
        site.githubCredentialID = account.id;
        store->setWorkspaces({site, SiteWorkspace{}});
        store->setActiveWorkspaceID(site.id);
        store->setProviderID("anthropic");
        store->setModel("claude");
        store->setAutoCommit(true);
        store->setSmartRouting(true);
        store->setRoutingStrategy(RoutingStrategy::Budget);
        store->setThemeMode(ThemeMode::Dark);
        store->setHasCompletedOnboarding(true);
        store->setNotificationSoundsEnabled(false);
        store->setCompletionSound(NotificationSound::Glass);
        store->setErrorSound(NotificationSound::Submarine);
        store->setCustomBaseURL("http://127.0.0.1:8080/v1");
        store->setCustomModel("llama");
        store->setCloudSyncEnabled(true);
        store->setLocalBridgeEnabled(true);
        store->setLocalBridgePort(47123);
        store->setPreferOnDevice(true);
        store->setUpdateFeedURL("https://updates.example/feed.json");
        store->setGithubAccounts({account});
    }
    const std::string written = fileText();
    auto first = std::make_shared<SettingsStore>(file_, keychain_, production_);
    // Encoding the loaded store must give the same bytes, which covers all written keys at once;
    // the checks below name a few of them so that a failure is easier to place.
    EXPECT_EQ(dumpJson(first->encode()), written);
    EXPECT_EQ(fileText(), written);
    EXPECT_EQ(first->workspaces().size(), 2u);
    EXPECT_EQ(first->activeWorkspaceID(), first->workspaces()[0].id);
    EXPECT_EQ(first->localBridgePort(), 47123);
    EXPECT_EQ(first->errorSound(), NotificationSound::Submarine);
    EXPECT_TRUE(setAside().empty());
}

// The list changes in ways that could trip a save that matches sites by position or by id: an edit
// in place, a swap, two sites sharing an id and a removal.
TEST_F(SettingsStoreTest, FileFollowsEveryChangeOfTheSites) {
    auto store = open();
    std::vector<SiteWorkspace> sites(4);
    sites[0].name = "a";
    sites[1].name = "b";
    sites[2].name = "c";
    sites[3] = sites[2];  // the same id twice
    // Compares the file with a full encoding of the store, then loads it into a fresh store.
    // fileText comes first because its flush is what makes the file current for that second load.
    auto check = [&] {
        EXPECT_EQ(fileText(), dumpJson(store->encode()));
        auto reread = std::make_shared<SettingsStore>(file_, keychain_, production_);
        EXPECT_EQ(reread->workspaces(), store->workspaces());
    };
    store->setWorkspaces(sites);
    check();
    sites[1].memory = "changed in place";
    store->setWorkspaces(sites);
    check();
    // The order becomes c, b, a. The last entry still has the id of the c now at the front, but
    // from the next line on another name.
    std::swap(sites[0], sites[2]);
    sites[3].name = "differs from its twin";
    store->setWorkspaces(sites);
    check();
    // Removing the front entry moves the others up by one. The model is then assigned with no
    // flush in between, and the file must show both changes.
    sites.erase(sites.begin());
    store->setWorkspaces(sites);
    store->setModel("m");
    check();
}

// A site's memory and rules are what makes a settings file large. After a load and the save
// that follows it the store holds each site's texts once (no copy kept for later saves), and
// the file is written back byte for byte.
TEST_F(SettingsStoreTest, ALoadedFileIsWrittenBackAsItWasAndItsTextsAreHeldOnce) {
    // Appends whole lines until the size is reached, so the result can run over by part of a line.
    // The 25-byte footer line repeated up to 1 << 20 (1,048,576) gives 41,944 lines, or 1,048,600
    // bytes.
    auto text = [](std::string_view line, std::size_t bytes) {
        std::string out;
        while (out.size() < bytes) out += line;
        return out;
    };
    auto site = [](std::string name, std::string memory, std::string rules) {
        SiteWorkspace s;
        s.name = std::move(name);
        s.memory = std::move(memory);
        s.customRules = std::move(rules);
        return s;
    };
    struct Case {
        const char* what;
        std::vector<SiteWorkspace> sites;
    };
    // The second case mixes characters that JSON requires to be escaped (tab, backslash, quote,
    // control character) with text beyond ASCII, because the bytes must match and not just the
    // parsed values.
    const Case cases[] = {
        {"one site, 1 MB of memory and of rules",
         {site("Shop", text("Keep the footer in sync.\n", 1 << 20),
               text("Never edit /legal.\n", 1 << 20))}},
        {"texts to escape and beyond ASCII",
         {site("Caf\u00e9 \"quoted\"",
               text("tab\t back\\slash \"q\" \x01 \u00e9 \U0001F642\n", 300000),
               "\u2028 separators \u2029"),
          site("Empty texts", "", "")}},
        {"three sites, the middle one large",
         {site("a", "short", ""), site("b", text("m", 2 << 20), text("r", 2 << 20)),
          site("c", "", "rules only")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the writer would start by loading the file of the previous case.
        std::filesystem::remove(file_);
        std::string written;
        {
            // Built without open(), so it is flushed by hand. It is gone before the file is read
            // back, which leaves the loaded store to stand on the file alone.
            auto writer = std::make_shared<SettingsStore>(file_, keychain_, production_);
            writer->setWorkspaces(c.sites);
            writer->setActiveWorkspaceID(c.sites.front().id);
            writer->setModel("gpt");
            writer->flush();
            written = files::read(file_).value_or("<missing>");
        }
        // The read starts before the store exists, and the store is then given the pending result
        // instead of reading the file in its constructor.
        auto read = SettingsFileRead::start(file_);
        auto store = std::make_shared<SettingsStore>(file_, keychain_, production_, read);
        store->flush();
        EXPECT_EQ(files::read(file_).value_or("<missing>"), written);
        ASSERT_EQ(store->workspaces(), c.sites);
        for (const SiteWorkspace& loaded : store->workspaces()) {
            // The flush has already run, so a text kept back by loading or saving would show here
            // as a second holder.
            EXPECT_LE(loaded.memory.holders(), 1) << loaded.name;
            EXPECT_LE(loaded.customRules.holders(), 1) << loaded.name;
        }
        // A later save of another setting writes the sites as they were.
        store->setThemeMode(ThemeMode::Dark);
        store->flush();
        EXPECT_EQ(files::read(file_).value_or("<missing>"), dumpJson(store->encode()));
        // The theme has changed, so the whole file no longer equals the first text; just the sites
        // are compared.
        EXPECT_EQ(parseJson(files::read(file_).value_or(""))->at("workspaces"),
                  parseJson(written)->at("workspaces"));
    }
}

TEST_F(SettingsStoreTest, EmptyObjectLoadsDefaultsAndIsRewrittenAtTheFirstAssignment) {
    writeFile(R"({"unknown":1})");
    auto store = open();
    // Loading changes nothing, so the file is left as it was read.
    EXPECT_EQ(fileText(), R"({"unknown":1})");
    store->setModel("");
    EXPECT_EQ(fileText(), kDefaultsJson);
    // The unknown key is dropped by the rewrite and is no reason for a copy, unlike a known key
    // whose value cannot be used.
    EXPECT_TRUE(setAside().empty());
}

// Another program (an editor, a dotfile manager) may change settings.json while Quorvane runs,
// or while it is still parsing the file at start: Quorvane never writes over what it has not read.
TEST_F(SettingsStoreTest, AnOutsideEditIsNeverWrittenOver) {
    writeFile(R"({"model":"read at start"})");
    auto store = open();
    EXPECT_EQ(store->model(), "read at start");
    store->flush();
    EXPECT_EQ(fileText(), R"({"model":"read at start"})") << "loading wrote the file";

    // Replaces the file behind the store's back. From here on the disk no longer holds what the
    // store last read.
    writeFile(R"({"model":"edited outside"})");
    store->setThemeMode(ThemeMode::Dark);
    // The flush inside fileText lets the refused save run its course before the text is compared.
    EXPECT_EQ(fileText(), R"({"model":"edited outside"})");
    ASSERT_TRUE(store->lastError());
    EXPECT_NE(store->lastError()->find("settings.json was changed by another program"),
              std::string::npos)
        << *store->lastError();
    EXPECT_EQ(store->themeMode(), ThemeMode::Dark) << "the value stays in memory";

    // What the program wrote itself is what it read: later saves go ahead, and a save that
    // changes nothing leaves the file alone.
    std::filesystem::remove(file_);
    store->setModel("mine");
    EXPECT_NE(fileText().find(R"("model":"mine")"), std::string::npos);
    EXPECT_EQ(store->lastError(), std::nullopt);
    struct stat before {};
    ASSERT_EQ(::stat(file_.c_str(), &before), 0);
    store->setModel("mine");
    store->flush();
    struct stat after {};
    ASSERT_EQ(::stat(file_.c_str(), &after), 0);
    // Replacing a file by renaming a new one over it gives the path another inode, so an unchanged
    // number shows that no new file took its place.
    EXPECT_EQ(after.st_ino, before.st_ino) << "an equal value replaced the file";
}

TEST_F(SettingsStoreTest, EachUnreadableKeyTakesItsDefaultAndTheOriginalIsKept) {
    // Unusable values stand among good ones: an unknown strategy, a sound in lower case, a port
    // given as text, a flag given as 1 and a null provider. The readable keys must load
    // regardless.
    const std::string original =
        R"({"routingStrategy":"Fastest","completionSound":"glass","localBridgePort":"5",)"
        R"("model":"gpt-4o","themeMode":"Dark","errorSound":"Pop","autoCommit":1,)"
        R"("smartRouting":true,"activeWorkspaceID":null,"providerID":null})";
    writeFile(original);
    auto store = open();
    EXPECT_EQ(store->routingStrategy(), RoutingStrategy::Code);
    EXPECT_EQ(store->completionSound(), NotificationSound::Tink);
    EXPECT_EQ(store->localBridgePort(), 0);
    EXPECT_FALSE(store->autoCommit());
    EXPECT_EQ(store->providerID(), "openai");
    EXPECT_EQ(store->model(), "gpt-4o");
    EXPECT_EQ(store->themeMode(), ThemeMode::Dark);
    EXPECT_EQ(store->errorSound(), NotificationSound::Pop);
    EXPECT_TRUE(store->smartRouting());
    // Replacing bad values with defaults happens in memory; the original stays on disk until
    // something is assigned.
    EXPECT_EQ(fileText(), original) << "loading wrote the file";
    EXPECT_TRUE(setAside().empty());

    // The first save replaces it, keeping the original aside.
    store->setModel(store->model());
    EXPECT_EQ(fileText(), dumpJson(store->encode()));
    auto copies = setAside();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(files::read(copies[0]).value_or(""), original);
}

TEST_F(SettingsStoreTest, OneBadSiteDropsTheListButTheFileSurvivesAsACopy) {
    SiteWorkspace site;
    site.name = "Kept";
    // The array holds a valid site followed by the number 3. One bad element makes the whole list
    // unreadable, so the valid site would be lost at the next save if the original were not kept.
    const std::string original =
        R"({"workspaces":[)" + dumpJson(site.toJson()) + R"(,3],"model":"m"})";
    writeFile(original);
    auto store = open();
    EXPECT_TRUE(store->workspaces().empty());
    EXPECT_EQ(store->model(), "m");
    // The model is already "m"; assigning it again is enough to trigger the save that makes the
    // copy.
    store->setModel("m");
    auto copies = setAside();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(files::read(copies[0]).value_or(""), original);
}

TEST_F(SettingsStoreTest, UnreadableFileStaysUntilTheFirstAssignmentThenSurvivesAsACopy) {
    // The binary case passes its length, because a string built from the bare literal would stop
    // at the first zero byte and come out empty.
    const std::vector<std::string> originals = {
        R"({"workspaces":[{"name":"tru)",  // truncated
        "[1,2,3]",                         // not an object
        "{\"model\":\"bad \xff utf-8\"}",  // invalid UTF-8
        std::string("\0\0\0", 3),          // binary
    };
    for (const std::string& original : originals) {
        SCOPED_TRACE(original);
        // Clears the copies of the previous round, so that the count of one below belongs to this
        // original.
        for (const auto& copy : setAside()) {
            std::filesystem::remove(copy);
        }
        writeFile(original);
        auto store = open();
        EXPECT_EQ(store->model(), "");
        // Loading must leave even a file it cannot parse exactly as it was.
        EXPECT_EQ(fileText(), original);
        store->setModel("x");
        auto copies = setAside();
        // ASSERT rather than EXPECT, because the next line indexes the list.
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(files::read(copies[0]).value_or(""), original);
        EXPECT_EQ(parseJson(fileText()).value_or(Json())["model"], "x");
        // Later saves do not copy again.
        store->setModel("y");
        EXPECT_EQ(setAside().size(), 1u);
    }
}

TEST_F(SettingsStoreTest, HugeFileIsTreatedAsUnreadable) {
    { std::ofstream out(file_); }
    // The inner block above closes the stream before the file is resized. The size is 64 MiB plus
    // one byte, 67,108,865, and the added range reads as zeros.
    std::filesystem::resize_file(file_, (64u << 20) + 1);  // sparse: costs no disk
    auto store = open();
    EXPECT_EQ(store->providerID(), "openai");
    store->setModel("x");
    EXPECT_EQ(setAside().size(), 1u);
    EXPECT_EQ(parseJson(fileText()).value_or(Json())["model"], "x");
}

// The program reads the file on a worker from its first moment and the store takes that
// result: whatever the file holds, the store must end up exactly as if it had read the file
// itself, and a file it cannot use must survive the first save.
TEST_F(SettingsStoreTest, AReadStartedOnAWorkerGivesTheSameStoreAndLosesNothing) {
    SiteWorkspace site;
    site.name = "Orchard";
    site.gitOwner = "octo";
    site.gitRepo = "orchard";
    const std::string full = R"({"workspaces":[)" + dumpJson(site.toJson()) +
                             R"(],"activeWorkspaceID":")" + site.id.str() +
                             R"(","model":"gpt","themeMode":"Dark","localBridgePort":47123})";
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
        // True where the file as a whole cannot be used, which is also when the store must report
        // an error. One bad key does not count: the port given as "high" takes its default with no
        // error, yet keeps a copy.
        bool unreadable;
        // The original is kept aside once something is saved.
        bool keptAside;
    };
    // The returned function captures the text by value, since it is called long after this lambda
    // has returned.
    auto text = [](std::string content) {
        return [content](const std::filesystem::path& file) { test::writeFile(file, content); };
    };
    const Case cases[] = {
        {"no file", [](const std::filesystem::path&) {}, false, false},
        {"a whole file", text(full), false, false},
        {"a key that cannot be read", text(R"({"model":"m","localBridgePort":"high"})"), false,
         true},
        {"truncated", text(R"({"workspaces":[{"name":"tru)"), true, true},
        {"not an object", text("[1,2,3]"), true, true},
        {"invalid UTF-8", text("{\"model\":\"bad \xff\"}"), true, true},
        {"a folder",
         [](const std::filesystem::path& file) { std::filesystem::create_directories(file); }, true,
         true},
        {"too large",
         [](const std::filesystem::path& file) {
             { std::ofstream out(file); }
             std::filesystem::resize_file(file, (64u << 20) + 1);  // sparse: costs no disk
         },
         true, true},
    };
    // Does what setAside does, but for a given folder and without a flush, so the test flushes its
    // stores before calling it.
    auto copiesIn = [](const std::filesystem::path& folder) {
        std::vector<std::filesystem::path> out;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().filename().string().starts_with("settings.json.unreadable-")) {
                out.push_back(entry.path());
            }
        }
        return out;
    };
    // The two stores live in different folders and their messages name the path. Replacing the
    // folder with a fixed mark makes the messages comparable; the loop runs until no occurrence is
    // left.
    auto withoutFolder = [](std::optional<std::string> error, const std::filesystem::path& dir) {
        if (!error) return std::string("<none>");
        for (size_t at; (at = error->find(dir.string())) != std::string::npos;) {
            error->replace(at, dir.string().size(), "<dir>");
        }
        return *error;
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path here = dir_ / ("here-" + std::to_string(n));
        // The number advances here, after both names have used it, so a round gets a matching pair
        // such as here-0 and early-0.
        const std::filesystem::path early = dir_ / ("early-" + std::to_string(n++));
        std::filesystem::create_directories(here);
        std::filesystem::create_directories(early);
        c.make(here / "settings.json");
        c.make(early / "settings.json");
        const std::string original = files::read(early / "settings.json").value_or("<none>");

        // Both constructors run inside the capture because an unusable file prints a line. The
        // text is dropped here; other tests check its wording.
        testing::internal::CaptureStderr();
        auto read = SettingsFileRead::start(early / "settings.json");
        auto fromWorker =
            std::make_shared<SettingsStore>(early / "settings.json", keychain_, production_, read);
        auto inPlace =
            std::make_shared<SettingsStore>(here / "settings.json", keychain_, production_);
        testing::internal::GetCapturedStderr();

        // Building the store has consumed the read, even where the file was missing or unusable.
        EXPECT_FALSE(read->pending());
        EXPECT_EQ(dumpJson(fromWorker->encode()), dumpJson(inPlace->encode()));
        EXPECT_EQ(withoutFolder(fromWorker->lastError(), early),
                  withoutFolder(inPlace->lastError(), here));
        EXPECT_EQ(fromWorker->lastError().has_value(), c.unreadable);
        fromWorker->flush();
        inPlace->flush();
        // Nothing has been assigned yet, so both files should still be what was put there.
        EXPECT_EQ(files::read(early / "settings.json").value_or("<none>"),
                  files::read(here / "settings.json").value_or("<none>"));

        // An unusable file is still on disk as it was, and survives the first save as a copy.
        if (c.unreadable) {
            // Loading alone makes no copy; it appears with the save further down.
            EXPECT_TRUE(copiesIn(early).empty());
            if (!std::filesystem::is_directory(early / "settings.json")) {
                EXPECT_EQ(files::read(early / "settings.json").value_or("<none>"), original);
            }
        }
        fromWorker->setModel("x");
        fromWorker->flush();
        const auto copies = copiesIn(early);
        ASSERT_EQ(copies.size(), c.keptAside ? 1u : 0u);
        // Contents are compared for ordinary files of modest size. For the folder and the
        // oversized file the presence of the copy is enough.
        if (c.keptAside && std::filesystem::is_regular_file(copies[0]) &&
            std::string(c.what) != "too large") {
            EXPECT_EQ(files::read(copies[0]).value_or("<none>"), original);
        }
        EXPECT_EQ(
            parseJson(files::read(early / "settings.json").value_or("")).value_or(Json())["model"],
            "x");
    }
}

TEST_F(SettingsStoreTest, AReadOfAnotherFileIsNotTaken) {
    test::writeFile(dir_ / "other.json", R"({"model":"other"})");
    writeFile(R"({"model":"mine"})");
    // This read is for other.json while the store is for settings.json, so the store has to pass
    // over the result and load its own file.
    auto read = SettingsFileRead::start(dir_ / "other.json");
    auto store = std::make_shared<SettingsStore>(file_, keychain_, production_, read);
    EXPECT_EQ(store->model(), "mine");
    // The read is still there for whoever it was for.
    EXPECT_TRUE(read->pending());
    EXPECT_EQ(read->take().model, "other");
}

TEST_F(SettingsStoreTest, EveryAssignmentSavesAndPersistsEvenWhenEqual) {
    auto store = open();
    int persisted = 0;
    std::vector<SettingsStore::Property> changes;
    // Two separate notices are counted: onPersist follows saved assignments, while signalChanged
    // also reports the derived sets, which are not saved.
    store->onPersist = [&] { ++persisted; };
    store->signalChanged().connect([&](SettingsStore::Property p) { changes.push_back(p); });
    store->setModel("same");
    store->flush();
    // An equal value leaves an existing file untouched, so the file is removed to make the second
    // save visible.
    std::filesystem::remove(file_);
    store->setModel("same");
    store->flush();
    EXPECT_TRUE(files::exists(file_));
    EXPECT_EQ(persisted, 2);
    EXPECT_EQ(changes,
              (std::vector{SettingsStore::Property::Model, SettingsStore::Property::Model}));

    // The derived sets change without a save.
    store->assignReadyWorkspaceIDs({Uuid::generate()});
    store->assignPairedProviderIDs({"openai"});
    EXPECT_EQ(persisted, 2);
    // Two model assignments and two derived sets give four signals, while the persist count stays
    // at two.
    EXPECT_EQ(changes.size(), 4u);
}

TEST_F(SettingsStoreTest, FailedWriteStillPersistsAndKeepsTheValue) {
    // The store is built before the blocker exists, so loading finds a missing file. The regular
    // file created next then stands where the parent folder would be, and the save cannot succeed.
    auto store =
        std::make_shared<SettingsStore>(dir_ / "blocker" / "settings.json", keychain_, production_);
    std::ofstream(dir_ / "blocker") << "a file where the folder should be";
    int persisted = 0;
    store->onPersist = [&] { ++persisted; };
    store->setModel("kept");
    EXPECT_EQ(store->model(), "kept");
    // There is no flush here: the callback must have run by the time the assignment returns,
    // whatever becomes of the write.
    EXPECT_EQ(persisted, 1);
}

TEST_F(SettingsStoreTest, AFileThatIsNotAFileNeverBlocksStartUpAndLosesNothing) {
    const std::string saved = R"({"model":"kept"})";
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* printed;          // part of the line on stderr; empty for none
        std::filesystem::path keeps;  // where the save lands
    } cases[] = {
        {"fifo", [&] { ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0); },
         "not a regular file; starting from the defaults", file_},
        {"folder",
         [&] {
             std::filesystem::create_directory(file_);
             test::writeFile(file_ / "inside", "x");
         },
         "not a regular file; starting from the defaults", file_},
        {"dangling link", [&] { std::filesystem::create_symlink(dir_ / "real" / "s.json", file_); },
         "", dir_ / "real" / "s.json"},
        {"link to a file",
         [&] {
             test::writeFile(dir_ / "real" / "s.json", saved);
             std::filesystem::create_symlink(dir_ / "real" / "s.json", file_);
         },
         "", dir_ / "real" / "s.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir_.path());
        // The temporary folder itself was removed too; creating this subfolder brings both back.
        std::filesystem::create_directories(dir_ / "real");
        c.make();
        testing::internal::CaptureStderr();
        auto store = open();
        const std::string printed = testing::internal::GetCapturedStderr();
        // The expected text doubles as the flag: an empty one means the start must be silent and
        // free of errors.
        const bool unreadable = *c.printed != '\0';
        // Searching for an empty text succeeds at position 0, so for the links this line proves
        // nothing and the next one does the checking.
        EXPECT_EQ(printed.find(c.printed) != std::string::npos, true) << printed;
        EXPECT_EQ(printed.empty(), !unreadable) << printed;
        EXPECT_EQ(store->lastError().has_value(), unreadable);
        EXPECT_EQ(store->model(), std::string(c.what) == "link to a file" ? "kept" : "");

        store->setCustomModel("new");
        store->flush();
        EXPECT_EQ(parseJson(files::read(c.keeps).value_or("")).value_or(Json())["customModel"],
                  "new");
        if (unreadable) {
            // What stood there is kept aside, as it was.
            ASSERT_EQ(setAside().size(), 1u);
            // The type of the copy shows that the original object was kept, not a new regular file
            // made from it.
            EXPECT_EQ(std::filesystem::status(setAside()[0]).type(),
                      std::string(c.what) == "fifo" ? std::filesystem::file_type::fifo
                                                    : std::filesystem::file_type::directory);
        } else {
            // Saving by renaming over this path would have replaced the link with a regular file.
            EXPECT_TRUE(std::filesystem::is_symlink(file_));
            EXPECT_TRUE(setAside().empty());
        }
    }
}

TEST_F(SettingsStoreTest, ACorruptFileIsPrintedAndPublished) {
    writeFile("{ not json");
    testing::internal::CaptureStderr();
    auto store = open();
    // The whole of stderr is compared, so a second line would fail as well. The published error
    // has its own opening and leaves out what happens to the file.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "settings: " + file_.string() +
                  " is not a settings object in JSON; starting from the defaults, the file is "
                  "kept aside at the first save\n");
    EXPECT_EQ(store->lastError(), "Settings could not be read: " + file_.string() +
                                      " is not a settings object in JSON");
}

TEST_F(SettingsStoreTest, AFailedSaveIsPrintedAndPublishedAndThePreviousFileStaysWhole) {
    auto store = open();
    store->setModel("before");
    int published = 0;
    store->signalError().connect([&] { ++published; });

    for (const char* fault : {"full disk", "read-only folder"}) {
        SCOPED_TRACE(fault);
        // The content to be preserved: "before" in the first round, and in the second the "again"
        // saved at the end of the first.
        const std::string before = fileText();
        // Optionals let a fault begin after the file has been read and end before the recovery
        // save, both within one round.
        std::optional<test::FullDisk> full;
        std::optional<test::ReadOnlyFolder> readOnly;
        if (std::string(fault) == "full disk") {
            full.emplace(dir_.path());
        } else {
            readOnly.emplace(dir_.path());
            // Where the folder cannot be made read-only the round is skipped, since the save would
            // succeed.
            if (!readOnly->ready()) continue;
        }
        // Stderr is captured unless the full disk could not be mounted. In the read-only round
        // full is empty, so the first half of the test is true.
        const bool checkPrinted = !full || full->mounted();
        if (checkPrinted) testing::internal::CaptureStderr();
        store->setModel("after");
        store->flush();
        const std::string printed = checkPrinted ? testing::internal::GetCapturedStderr() : "";
        ASSERT_TRUE(store->lastError());
        EXPECT_TRUE(store->lastError()->starts_with("Settings could not be saved: cannot write " +
                                                    file_.string() + ": "))
            << *store->lastError();
        if (checkPrinted) {
            EXPECT_TRUE(printed.starts_with("settings: cannot write " + file_.string() + ": "))
                << printed;
            EXPECT_TRUE(printed.ends_with("; the previous file is unchanged\n")) << printed;
            EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
        }
        // A failed save must not truncate or partly replace the file, while the new value stays in
        // memory.
        EXPECT_EQ(files::read(file_).value_or(""), before);
        EXPECT_EQ(store->model(), "after");
        // The signal may come after flush has returned, so the count is waited for instead of
        // being read at once.
        EXPECT_TRUE(test::spinUntil([&] { return published == 1; }));

        // The same failure again prints nothing more; a write that works clears the error.
        full.reset();
        readOnly.reset();
        store->setModel("again");
        store->flush();
        EXPECT_FALSE(store->lastError());
        EXPECT_EQ(parseJson(fileText()).value_or(Json())["model"], "again");
        // Clearing the error is signalled as well: one signal for the failure, one for the
        // recovery. The count then starts again at zero for the next fault.
        EXPECT_TRUE(test::spinUntil([&] { return published == 2; }));
        published = 0;
        // Removing a file that does not exist is no error for std::filesystem::remove, so both
        // rounds can run this line.
        std::filesystem::remove(dir_ / "filler");
    }
}

TEST_F(SettingsStoreTest, TestGuardNeverWritesTheProductionFile) {
    g_setenv("QV_TEST_HOST", "1", TRUE);
    // The second spelling has an extra "." in it. The two paths compare unequal as they stand, so
    // the guard has to recognise the location and not the text.
    for (const std::filesystem::path& same :
         {production_, dir_ / "production" / "." / "settings.json"}) {
        auto store = std::make_shared<SettingsStore>(same, keychain_, production_);
        int persisted = 0;
        store->onPersist = [&] { ++persisted; };
        store->setModel("changed");
        EXPECT_EQ(store->model(), "changed");
        // Unlike a failed write, a save held back by the guard does not call onPersist either.
        EXPECT_EQ(persisted, 0);
        EXPECT_FALSE(files::exists(production_));
    }
}

TEST_F(SettingsStoreTest, FileLocationFollowsTheEnvironment) {
    const char* savedDir = g_getenv("QV_SETTINGS_DIR");
    // Copied into a string at once, because GLib may overwrite or free what g_getenv returned when
    // the variable is set again.
    const std::string saved = savedDir ? savedDir : "";
    g_setenv("QV_TEST_HOST", "1", TRUE);

    g_setenv("QV_SETTINGS_DIR", (dir_ / "new" / "nested").c_str(), TRUE);
    EXPECT_EQ(SettingsStore::locateFile(), dir_ / "new" / "nested" / "settings.json");
    // Locating the file also creates its folder, including the missing parent.
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "new" / "nested"));

    // An empty value counts as unset. The test host then falls back to a folder named after the
    // process id, so processes running side by side do not share a file.
    g_setenv("QV_SETTINGS_DIR", "", TRUE);
    const std::filesystem::path testFile = SettingsStore::locateFile();
    EXPECT_EQ(testFile.parent_path().filename(), "Quorvane-tests-" + std::to_string(getpid()));
    EXPECT_EQ(testFile.parent_path().parent_path(), std::filesystem::path(g_get_tmp_dir()));
    EXPECT_EQ(SettingsStore::productionFileURL(),
              std::filesystem::path(g_get_user_data_dir()) / "Quorvane" / "settings.json");
    std::error_code ignored;
    // With an error_code a folder that still has files in it is reported and not thrown.
    std::filesystem::remove(testFile.parent_path(), ignored);  // only when empty

    // Unset and empty are different states of the environment, so a variable that was not there
    // before is removed instead of being set to an empty text.
    if (savedDir) {
        g_setenv("QV_SETTINGS_DIR", saved.c_str(), TRUE);
    } else {
        g_unsetenv("QV_SETTINGS_DIR");
    }
}

}  // namespace
}  // namespace qv
