/*
 * Tests how the saved chat list lives in memory and in one JSON file, conversations.json, through
 * ConversationStore and the ConversationFileWriter it is paired with here. Most tests put a file
 * in a fresh temporary folder, open a store on it, change the list and then compare the file's
 * bytes or its parsed content. Writes may still be pending after a save, so a test calls flush()
 * or destroys the store before it looks at the file. Signals and background loads arrive through
 * the main loop, which the tests turn by hand with the spin helpers. Failure tests also capture
 * stderr, because a problem has to be printed as well as published through lastError() and
 * signalError().
 */
#include "Services/Conversations/ConversationStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <thread>

#include "Platform/Core/Files.h"
#include "Platform/Core/Json.h"
#include "Support/ChatMessages.h"
#include "Support/FileFaults.h"
#include "Support/RunUntilDone.h"
#include "Support/TempDir.h"

namespace qv {
namespace {

using test::message;

// Gives the smallest normal conversation, one user message and one fixed reply. A title derived
// from it comes from the user text, and its two messages are what the encoding counts further down
// add for it.
std::vector<ChatMessage> userSays(std::string text) {
    return {message(ChatRole::User, std::move(text)), message(ChatRole::Assistant, "ok")};
}

// The id is not set here but left as a new SavedConversation has it. Tests look conversations up
// by that id, so two calls must give different ones. The title follows the time: 100 gives
// "t100.000000".
SavedConversation conversationAt(double seconds, std::optional<Uuid> site = std::nullopt) {
    SavedConversation c;
    c.workspaceID = site;
    c.title = "t" + std::to_string(seconds);
    c.messages = userSays("hello");
    c.updatedAt = fromReferenceSeconds(seconds);
    return c;
}

// Gives each test its own folder, and helpers that reach the file without going through a store,
// so a fault in the store's own reading or writing cannot hide itself.
class ConversationStoreTest : public ::testing::Test {
protected:
    // Writes the conversations in the order given, with no sorting, so a test can tell the file's
    // order from the order the store makes of it.
    void writeFile(const std::vector<SavedConversation>& list) {
        Json array = Json::array();
        for (const auto& c : list) {
            array.push_back(c.toJson());
        }
        writeText(dumpJson(array));
    }
    // A failing ASSERT in this helper only leaves the helper. The test is marked as failed but
    // goes on running with whatever file is there.
    void writeText(std::string_view text) { ASSERT_TRUE(files::writeAtomic(file_, text)); }

    // A file that cannot be read gives "<missing>", which is not JSON, so onDisk() reports a
    // failure instead of taking it for an empty list.
    std::string fileText() const { return files::read(file_).value_or("<missing>"); }

    // Finds the copies the store puts beside the file when it could not read it. They are
    // recognised by the name prefix alone, since what follows it differs from copy to copy.
    std::vector<std::filesystem::path> setAside() const {
        std::vector<std::filesystem::path> out;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
            if (entry.path().filename().string().starts_with("conversations.json.unreadable-")) {
                out.push_back(entry.path());
            }
        }
        return out;
    }

    // What the file holds, read back strictly.
    std::vector<SavedConversation> onDisk() const {
        std::vector<SavedConversation> out;
        auto json = parseJson(fileText());
        EXPECT_TRUE(json && json->is_array());
        if (json && json->is_array()) {
            for (const Json& element : *json) {
                // An element that does not parse fails the test but is left out of the result, so
                // the empty optional is never dereferenced and later size checks come up short
                // too.
                auto c = SavedConversation::fromJson(element);
                EXPECT_TRUE(c);
                if (c) out.push_back(*c);
            }
        }
        return out;
    }

    test::TempDir dir_;
    // Built from dir_, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    std::filesystem::path file_ = dir_ / "conversations.json";
};

TEST(SavedConversationTest, JsonForm) {
    SavedConversation c;
    c.id = *Uuid::parse("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee");
    c.title = "Fix the header";
    c.messages = {};
    c.updatedAt = fromReferenceSeconds(10.25);
    // Comparing the exact text fixes the key order, upper-case ids and the absence of workspaceID
    // when there is no site. The time 10.25 has an exact binary form, so it prints without
    // rounding digits.
    EXPECT_EQ(dumpJson(c.toJson()),
              R"({"id":"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE","title":"Fix the header",)"
              R"("messages":[],"updatedAt":10.25})");
    c.workspaceID = *Uuid::parse("11111111-2222-4333-8444-555555555555");
    EXPECT_EQ(dumpJson(c.toJson()),
              R"({"id":"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE",)"
              R"("workspaceID":"11111111-2222-4333-8444-555555555555","title":"Fix the header",)"
              R"("messages":[],"updatedAt":10.25})");
    EXPECT_EQ(SavedConversation::fromJson(c.toJson()), c);

    // Each text breaks one rule: no updatedAt, messages that is an object, a workspaceID that is
    // not an id, and no title. Any of them must reject the whole conversation instead of filling
    // in a default.
    for (
        const char* bad : {
            R"({"id":"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE","title":"x","messages":[]})",
            R"({"id":"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE","title":"x","messages":{},"updatedAt":1})",
            R"({"id":"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE","title":"x","messages":[],"updatedAt":1,"workspaceID":"no"})",
            R"({"id":"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE","messages":[],"updatedAt":1})",
        }) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(SavedConversation::fromJson(*parseJson(bad)), std::nullopt);
    }
    // A null workspaceID counts as no site, unlike the malformed one above, and ids in lower case
    // are accepted on reading.
    EXPECT_TRUE(SavedConversation::fromJson(*parseJson(
        R"({"id":"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee","workspaceID":null,"title":"x","messages":[],"updatedAt":1})")));
}

TEST_F(ConversationStoreTest, LoadsNewestFirstKeepingFileOrderForEqualTimes) {
    // a and c share the time 100, so sorting must be stable. The file order a, b, c, d has to load
    // as b (300), d (200), a, c.
    auto a = conversationAt(100), b = conversationAt(300), c = conversationAt(100),
         d = conversationAt(200);
    writeFile({a, b, c, d});
    const std::string before = fileText();
    ConversationStore store(file_);
    ASSERT_EQ(store.conversations().size(), 4u);
    EXPECT_EQ(*store.conversations()[0], b);
    EXPECT_EQ(*store.conversations()[1], d);
    EXPECT_EQ(*store.conversations()[2], a);
    EXPECT_EQ(*store.conversations()[3], c);
    // Waits for anything pending, so a write wrongly caused by loading would show up in the
    // comparison that follows.
    store.flush();
    EXPECT_EQ(fileText(), before);  // loading never writes
}

TEST_F(ConversationStoreTest, UnreadableFileLoadsEmptyAndSurvivesAsACopy) {
    SavedConversation good = conversationAt(1);
    std::string oneBadRole = dumpJson(Json::array({good.toJson()}));
    // The 13 is the length of "role":"user" with its quotes. If toJson() spelled the pair
    // differently, find() would return npos and replace() would throw, so the test cannot go on
    // with an unspoiled file.
    oneBadRole.replace(oneBadRole.find(R"("role":"user")"), 13, R"("role":"robot")");
    // Four ways to be unreadable: one unknown role in otherwise good data, JSON cut in half, valid
    // JSON of the wrong shape, and a byte that is not valid UTF-8. One bad message condemns the
    // whole file; the store does not load the rest and drop it silently.
    const std::vector<std::string> originals = {
        oneBadRole,
        oneBadRole.substr(0, oneBadRole.size() / 2),  // truncated
        R"({"not":"an array"})",
        "[\"\xff\"]",
    };
    for (const std::string& original : originals) {
        SCOPED_TRACE(original.substr(0, 60));
        // Clears the copies of the previous round, so the count of one below belongs to this round
        // alone.
        for (const auto& copy : setAside()) {
            std::filesystem::remove(copy);
        }
        writeText(original);
        {
            ConversationStore store(file_);
            EXPECT_TRUE(store.conversations().empty());
            // Loading and flushing must leave the unreadable file where it is. Only the first save
            // moves it aside.
            store.flush();
            EXPECT_EQ(fileText(), original);
            store.save(std::nullopt, userSays("new"), std::nullopt, std::nullopt);
            // The second save finds a file the store wrote itself, so it must not set another copy
            // aside. Leaving this scope destroys the store, which writes what is pending before
            // the folder is examined.
            store.save(std::nullopt, userSays("newer"), std::nullopt, std::nullopt);
        }
        auto copies = setAside();
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(files::read(copies[0]).value_or(""), original);
        EXPECT_EQ(onDisk().size(), 2u);
    }
}

// Covers paths that exist but are not regular files. A fifo or folder counts as unreadable: it is
// set aside at the first save and a regular file takes its place. A link is followed for reading
// but refused for writing, so link and target both stay as they were.
TEST_F(ConversationStoreTest, AFileThatIsNotAFileNeverBlocksStartUpAndLosesNothing) {
    const auto target = dir_ / "real" / "c.json";
    struct Case {
        const char* what;
        std::function<void()> make;
        bool unreadable;
        std::filesystem::path keeps;  // where the save would land
    } cases[] = {
        {"fifo", [&] { ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0); }, true, file_},
        {"folder", [&] { std::filesystem::create_directory(file_); }, true, file_},
        {"dangling link", [&] { std::filesystem::create_symlink(target, file_); }, false, target},
        {"link to a file",
         [&] {
             test::writeFile(target, dumpJson(Json::array({conversationAt(5).toJson()})));
             std::filesystem::create_symlink(target, file_);
         },
         false, target},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the temporary folder itself with all its content, so each case starts clean. The
        // next call makes the folder again along with "real", where the links point.
        std::filesystem::remove_all(dir_.path());
        std::filesystem::create_directories(dir_ / "real");
        c.make();
        // Only the link to a real file has something to load, the one conversation written into
        // its target.
        const size_t before = std::string(c.what) == "link to a file" ? 1 : 0;
        // Has to start before the store is constructed, because a load of this kind reads the
        // file, and prints, inside the constructor. The capture must end before the next one
        // begins.
        testing::internal::CaptureStderr();
        {
            ConversationStore store(file_);
            const std::string printed = testing::internal::GetCapturedStderr();
            EXPECT_EQ(printed.empty(), !c.unreadable) << printed;
            if (c.unreadable) {
                EXPECT_EQ(printed, "conversations: cannot read " + file_.string() +
                                       ": not a regular file; starting with none, the file is "
                                       "kept aside at the first save\n");
            }
            EXPECT_EQ(store.lastError().has_value(), c.unreadable);
            EXPECT_EQ(store.conversations().size(), before);
            testing::internal::CaptureStderr();
            store.save(std::nullopt, userSays("new"), std::nullopt, std::nullopt);
            store.flush();
            testing::internal::GetCapturedStderr();
            if (!c.unreadable) {
                // Only settings.json is written through a link; here the save fails, visibly.
                ASSERT_TRUE(store.lastError());
                EXPECT_NE(store.lastError()->find("a link"), std::string::npos)
                    << *store.lastError();
            }
        }
        // For the fifo and folder this reads the new regular file with one conversation. The
        // dangling link's target still does not exist and counts as 0, and the linked file still
        // holds its 1.
        auto json = parseJson(files::read(c.keeps).value_or(""));
        EXPECT_EQ(json && json->is_array() ? json->size() : 0u, c.unreadable ? before + 1 : before);
        EXPECT_EQ(setAside().size(), c.unreadable ? 1u : 0u);
        EXPECT_EQ(std::filesystem::is_symlink(file_), !c.unreadable);
    }
}

TEST_F(ConversationStoreTest, AFailedSaveIsPrintedAndPublishedAndThePreviousFileStaysWhole) {
    writeFile({conversationAt(1)});
    const std::string before = fileText();
    for (const char* fault : {"full disk", "read-only folder"}) {
        SCOPED_TRACE(fault);
        // The store is opened while the folder still works, so it loads one conversation and only
        // the save meets the fault.
        ConversationStore store(file_);
        // Optionals let the test end a fault in the middle of the round with reset(), and keep the
        // one not in use from being set up at all.
        std::optional<test::FullDisk> full;
        std::optional<test::ReadOnlyFolder> readOnly;
        if (std::string(fault) == "full disk") {
            full.emplace(dir_.path());
        } else {
            readOnly.emplace(dir_.path());
            // Where the folder cannot be made read-only there is no fault to test, so the round is
            // skipped.
            if (!readOnly->ready()) continue;
        }
        // The printed text is checked for the read-only folder, and for the full disk only when it
        // is really mounted. The other checks apply either way.
        const bool checkPrinted = !full || full->mounted();
        if (checkPrinted) testing::internal::CaptureStderr();
        store.save(std::nullopt, userSays(std::string(100'000, 'x')), std::nullopt, std::nullopt);
        store.flush();
        const std::string printed = checkPrinted ? testing::internal::GetCapturedStderr() : "";
        ASSERT_TRUE(store.lastError());
        EXPECT_TRUE(store.lastError()->starts_with(
            "Conversations could not be saved: cannot write " + file_.string() + ": "));
        if (checkPrinted) {
            EXPECT_TRUE(printed.starts_with("conversations: cannot write " + file_.string()))
                << printed;
            // Exactly one line break: a failed save prints one line, not one for each attempt or
            // layer.
            EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
        }
        EXPECT_EQ(fileText(), before);
        bool published = false;
        // Connected after flush() has returned, so the test passes only if the signal is still to
        // come when the main loop runs, not if it was emitted during the save.
        store.signalError().connect([&] { published = true; });
        EXPECT_TRUE(test::spinUntil([&] { return published; }));
        // The store keeps the conversation in memory for the next save.
        EXPECT_EQ(store.conversations().size(), 2u);
        full.reset();
        readOnly.reset();
        // With the fault gone, persist() writes the list in memory without a new save. That brings
        // the unsaved conversation to disk and clears the error.
        store.persist();
        store.flush();
        EXPECT_FALSE(store.lastError());
        EXPECT_EQ(onDisk().size(), 2u);
        // Puts the file with one conversation back, because the next fault expects two after its
        // own save. Removing "filler" is harmless when there is none: remove() then just returns
        // false.
        writeText(before);
        std::filesystem::remove(dir_ / "filler");
    }
}

TEST_F(ConversationStoreTest, StartUpRemovesTemporariesOfAnInterruptedSave) {
    writeFile({conversationAt(1), conversationAt(2)});
    const std::string live = fileText();
    // Both forms of temporary name count, with and without the leading dot. Their content is
    // broken JSON, so it would be noticed if the store took either for the list.
    test::writeFile(dir_ / ".conversations.json.Ab12Cd", std::string(50'000, '['));
    test::writeFile(dir_ / "conversations.json.Ef34Gh", "[");
    testing::internal::CaptureStderr();
    ConversationStore store(file_);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "conversations: removed 2 temporary file(s) left by an interrupted save\n");
    EXPECT_EQ(store.conversations().size(), 2u);
    EXPECT_EQ(fileText(), live);
    EXPECT_FALSE(files::exists(dir_ / ".conversations.json.Ab12Cd"));
    EXPECT_FALSE(files::exists(dir_ / "conversations.json.Ef34Gh"));
}

TEST_F(ConversationStoreTest, EmptyArrayOrMissingFileLoadsEmpty) {
    {
        ConversationStore store(file_);
        EXPECT_TRUE(store.conversations().empty());
    }
    // Opening and closing a store with nothing to save must not create the file.
    EXPECT_FALSE(files::exists(file_));
    writeText("[]");
    ConversationStore store(file_);
    EXPECT_TRUE(store.conversations().empty());
    EXPECT_TRUE(setAside().empty());
}

TEST_F(ConversationStoreTest, SaveCreatesUpdatesAndWritesTheWholeList) {
    ConversationStore store(file_);
    int changes = 0;
    store.signalChanged().connect([&] { ++changes; });

    // With no messages there is nothing to keep: the result is null and no change is signalled,
    // even though a title was given.
    EXPECT_EQ(store.save("t", {}, std::nullopt, std::nullopt), nullptr);
    EXPECT_EQ(changes, 0);

    const Uuid siteA = Uuid::generate();
    const Uuid siteB = Uuid::generate();
    const Uuid chosen = Uuid::generate();
    // An id the store does not know is used for the new conversation, not rejected, and the title
    // is trimmed at both ends.
    ConversationRef first = store.save("  My title \n", userSays("hi"), siteA, chosen);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, chosen);
    EXPECT_EQ(first->title, "My title");
    EXPECT_EQ(first->workspaceID, siteA);

    ConversationRef second =
        store.save(std::nullopt, userSays("Second one"), std::nullopt, std::nullopt);
    EXPECT_EQ(second->title, "Second one");
    // A new conversation goes to the front. The update below must leave "chosen" at index 1 even
    // though its time is then the newest.
    EXPECT_EQ(store.conversations()[0], second);

    // Updating keeps site and position; a blank title keeps the stored one.
    ConversationRef updated = store.save(" \t", userSays("changed"), siteB, chosen);
    EXPECT_EQ(updated->workspaceID, siteA);
    EXPECT_EQ(updated->title, "My title");
    EXPECT_EQ(updated->messages[0].text, "changed");
    EXPECT_EQ(store.conversations()[1], updated);
    // Not a strict comparison, since two saves in quick succession may read the same time from the
    // clock.
    EXPECT_GE(updated->updatedAt, first->updatedAt);
    EXPECT_EQ(first->messages[0].text, "hi");  // a held reference never changes

    ConversationRef retitled = store.save(" New ", userSays("changed"), std::nullopt, chosen);
    EXPECT_EQ(retitled->title, "New");
    // Two creations, one update and one new title make four signals. The rejected empty save added
    // none.
    EXPECT_EQ(changes, 4);

    store.flush();
    std::vector<SavedConversation> disk = onDisk();
    ASSERT_EQ(disk.size(), 2u);
    EXPECT_EQ(disk[0], *second);
    EXPECT_EQ(disk[1], *retitled);

    struct stat info {};
    ASSERT_EQ(::stat(file_.c_str(), &info), 0);
    // The mask drops the file type bits. What remains must be read and write for the owner and
    // nothing for anyone else, since the file holds private chats.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A second store reads exactly what the first one holds.
    ConversationStore reopened(file_);
    ASSERT_EQ(reopened.conversations().size(), 2u);
    EXPECT_EQ(*reopened.conversation(chosen), *retitled);
}

TEST_F(ConversationStoreTest, StoredBlankTitleIsDerivedAgain) {
    writeFile({[] {
        auto c = conversationAt(1);
        c.title = " \t";
        return c;
    }()});
    {
        ConversationStore store(file_);
        // The stored title is only spaces and a tab, so saving without a title takes one from the
        // new messages instead of keeping it.
        const Uuid id = store.conversations()[0]->id;
        EXPECT_EQ(store.save(std::nullopt, userSays("Derived"), std::nullopt, id)->title,
                  "Derived");
    }

    // A title of a line break is not blank for this test.
    writeFile({[] {
        auto c = conversationAt(1);
        c.title = "\n";
        return c;
    }()});
    // The first store is already destroyed here. Were it still alive, a pending write could
    // replace the file just prepared.
    ConversationStore other(file_);
    EXPECT_EQ(
        other.save(std::nullopt, userSays("x"), std::nullopt, other.conversations()[0]->id)->title,
        "\n");
}

TEST(ConversationTitleTest, DerivedTitle) {
    struct Case {
        std::vector<ChatMessage> messages;
        std::string expected;
    };
    const std::string sixty(60, 'a');
    const std::string flags = "\U0001F1E9\U0001F1EA";  // one flag, two code points
    // Fifty flags must be cut to 48 whole ones. That is 96 code points or 384 bytes, so the limit
    // of 48 counts characters as the reader sees them, and a cut by code points or bytes would
    // fail.
    std::string manyFlags;
    for (int i = 0; i < 50; ++i) manyFlags += flags;
    std::string fortyEightFlags;
    for (int i = 0; i < 48; ++i) fortyEightFlags += flags;
    // Empty lines at the start are skipped, but a first line of only spaces is taken and trims to
    // nothing, so "Conversation" is used although a second line has text. Only user messages
    // count, and \r\n ends a line like \n.
    const Case cases[] = {
        {{message(ChatRole::User, "   \nSecond line")}, "Conversation"},
        {{message(ChatRole::User, "\n\n  First  \nSecond")}, "First"},
        {{message(ChatRole::User, sixty)}, std::string(48, 'a')},
        {{message(ChatRole::Assistant, "hello")}, "Conversation"},
        {{}, "Conversation"},
        {{message(ChatRole::Assistant, "x"), message(ChatRole::User, "Mine\r\nmore")}, "Mine"},
        {{message(ChatRole::User, "")}, "Conversation"},
        {{message(ChatRole::User, manyFlags)}, fortyEightFlags},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConversationStore::derivedTitle(c.messages), c.expected);
    }
}

TEST_F(ConversationStoreTest, ListRenameAndDelete) {
    const Uuid site = Uuid::generate();
    auto noSiteOld = conversationAt(100);
    auto siteOld = conversationAt(200, site);
    auto siteNew = conversationAt(300, site);
    writeFile({noSiteOld, siteOld, siteNew});
    ConversationStore store(file_);

    auto ids = [](const std::vector<ConversationRef>& list) {
        std::vector<Uuid> out;
        for (const auto& c : list) out.push_back(c->id);
        return out;
    };
    // No site means the conversations without a site, not all of them.
    EXPECT_EQ(ids(store.list(std::nullopt)), (std::vector{noSiteOld.id}));
    EXPECT_EQ(ids(store.list(site)), (std::vector{siteNew.id, siteOld.id}));
    EXPECT_TRUE(store.list(Uuid::generate()).empty());

    // Settles the file before its text is taken, so the comparison after the two refused renames
    // can only show what they did.
    store.flush();
    const std::string before = fileText();
    EXPECT_FALSE(store.rename(siteOld.id, " \n\t"));
    EXPECT_FALSE(store.rename(Uuid::generate(), "x"));
    store.flush();
    EXPECT_EQ(fileText(), before);

    EXPECT_TRUE(store.rename(siteOld.id, "  Renamed  "));
    EXPECT_EQ(store.conversation(siteOld.id)->title, "Renamed");
    // The whole list keeps its positions after a rename, while list() goes by time. The renamed
    // conversation, until now at 200, therefore passes the one at 300 within its site.
    EXPECT_EQ(ids(store.conversations()), (std::vector{siteNew.id, siteOld.id, noSiteOld.id}));
    EXPECT_EQ(ids(store.list(site)), (std::vector{siteOld.id, siteNew.id}));

    std::filesystem::remove(file_);
    // An id that matches nothing drops nothing: the deleted file is back with all three
    // conversations.
    store.remove(Uuid::generate());
    store.flush();
    EXPECT_EQ(onDisk().size(), 3u);

    store.remove(siteNew.id);
    store.flush();
    EXPECT_EQ(store.conversation(siteNew.id), nullptr);
    EXPECT_EQ(onDisk().size(), 2u);
}

// Saves may follow each other faster than files can be written, so versions in between may be
// lost, but an older one must never end up over the last. All 200 use one id, so the file holds
// one conversation with the text of i = 199.
TEST_F(ConversationStoreTest, NewestSaveWinsUnderRapidSaves) {
    ConversationStore store(file_);
    const Uuid id = Uuid::generate();
    for (int i = 0; i < 200; ++i) {
        store.save(std::nullopt, userSays("v" + std::to_string(i)), std::nullopt, id);
    }
    store.flush();
    auto disk = onDisk();
    ASSERT_EQ(disk.size(), 1u);
    EXPECT_EQ(disk[0].messages[0].text, "v199");
}

TEST_F(ConversationStoreTest, DestructionWritesWhatIsPending) {
    {
        ConversationStore store(file_);
        // No flush() here: the destructor alone has to bring the save to disk.
        store.save(std::nullopt, userSays("last words"), std::nullopt, std::nullopt);
    }
    auto disk = onDisk();
    ASSERT_EQ(disk.size(), 1u);
    EXPECT_EQ(disk[0].title, "last words");
}

TEST_F(ConversationStoreTest, HugeFileIsTreatedAsUnreadable) {
    { std::ofstream out(file_); }
    // One byte more than 1 GiB. resize_file needs an existing file, hence the empty one made
    // first, and a sparse file takes almost no disk space.
    std::filesystem::resize_file(file_, (std::uintmax_t{1} << 30) + 1);  // sparse
    ConversationStore store(file_);
    EXPECT_TRUE(store.conversations().empty());
}

// A history that outgrows the file's bound: the save fails where people see it, the previous
// file stays whole, and it is still read back at the next start. Without the shared bound the
// writer made a file its reader set aside as unreadable, and the app started empty.
TEST_F(ConversationStoreTest, ASavePastTheBoundFailsAndThePreviousFileStaysReadable) {
    constexpr size_t kBound = 64 * 1024;
    {
        // The same bound is given to every store in this test, as it limits both what is read and
        // what is written.
        ConversationStore store(file_, ConversationStore::Load::Now, kBound);
        store.save(std::nullopt, userSays("small"), std::nullopt, std::nullopt);
        store.flush();
        ASSERT_FALSE(store.lastError());
    }
    const std::string before = fileText();
    {
        ConversationStore store(file_, ConversationStore::Load::Now, kBound);
        ASSERT_EQ(store.conversations().size(), 1u);
        bool published = false;
        store.signalError().connect([&] { published = true; });
        testing::internal::CaptureStderr();
        // The text alone fills all 65,536 bytes, so the keys and quotes around it, and the small
        // conversation already there, push the file past the bound.
        store.save(std::nullopt, userSays(std::string(kBound, 'x')), std::nullopt, std::nullopt);
        store.flush();
        const std::string printed = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(store.lastError());
        EXPECT_TRUE(store.lastError()->starts_with(
            "Conversations could not be saved: cannot write " + file_.string() + ": "))
            << *store.lastError();
        EXPECT_TRUE(printed.starts_with("conversations: cannot write " + file_.string()))
            << printed;
        EXPECT_NE(printed.find("the previous file is unchanged"), std::string::npos) << printed;
        EXPECT_TRUE(test::spinUntil([&] { return published; }));
        EXPECT_EQ(fileText(), before);
        // The file on disk was readable all along, so a refused save must not set it aside.
        EXPECT_TRUE(setAside().empty());
    }
    ConversationStore reopened(file_, ConversationStore::Load::Now, kBound);
    EXPECT_FALSE(reopened.lastError());
    ASSERT_EQ(reopened.conversations().size(), 1u);
    EXPECT_EQ(reopened.conversations()[0]->messages[0].text, "small");
}

// ---- Reading the file on a worker thread

TEST_F(ConversationStoreTest, BackgroundLoadPublishesOnTheMainLoopAndWritesNothing) {
    auto older = conversationAt(100), newer = conversationAt(200);
    writeFile({older, newer});
    const std::string before = fileText();
    ConversationStore store(file_, ConversationStore::Load::InBackground);
    // Keeps both signals in one list to check their order: "changed" comes first, and by the time
    // of "loaded" the two conversations are already in the list.
    std::vector<std::string> heard;
    store.signalChanged().connect([&] { heard.push_back("changed"); });
    store.signalLoaded().connect(
        [&] { heard.push_back("loaded " + std::to_string(store.conversations().size())); });

    // Nothing is parsed into the list before the main loop runs again.
    EXPECT_TRUE(store.loading());
    EXPECT_TRUE(store.conversations().empty());
    EXPECT_EQ(store.conversation(older.id), nullptr);

    ASSERT_TRUE(test::spinUntil([&] { return !store.loading(); }));
    ASSERT_EQ(store.conversations().size(), 2u);
    EXPECT_EQ(*store.conversations()[0], newer);
    EXPECT_EQ(*store.conversations()[1], older);
    EXPECT_EQ(heard, (std::vector<std::string>{"changed", "loaded 2"}));
    EXPECT_FALSE(store.lastError());
    store.flush();
    EXPECT_EQ(fileText(), before);
}

// However the load ends (the main loop, a flush at quit, the store going away), what was saved
// while the file was being read ends up in it beside everything the file held.
TEST_F(ConversationStoreTest, SavesDuringABackgroundLoadWaitForItAndKeepBothOldAndNew) {
    const Uuid site = Uuid::generate();
    auto older = conversationAt(100, site), newer = conversationAt(200);
    enum class End { MainLoop, Flush, Destruction };
    using Load = ConversationStore::Load;
    // Two ways to begin the load and three ways to end it give six rounds. Each writes the file
    // anew, because the round before left three conversations in it.
    std::vector<std::pair<Load, End>> cases;
    for (Load load : {Load::InBackground, Load::WhenAsked}) {
        for (End end : {End::MainLoop, End::Flush, End::Destruction}) cases.emplace_back(load, end);
    }
    for (const auto& [load, end] : cases) {
        SCOPED_TRACE(static_cast<int>(end));
        SCOPED_TRACE(load == Load::WhenAsked ? "read when asked" : "read at once");
        writeFile({older, newer});
        const std::string before = fileText();
        const Uuid typed = Uuid::generate();
        {
            ConversationStore store(file_, load);
            ASSERT_TRUE(store.loading());
            // The conversation being typed, saved twice, renamed; one made and deleted again;
            // an update under the id of a stored conversation the list does not show yet.
            ConversationRef first = store.save(std::nullopt, userSays("draft"), site, typed);
            ASSERT_TRUE(first);
            // Only the typed conversation shows; the two in the file are not part of the list
            // until the load is done.
            EXPECT_EQ(store.conversations().size(), 1u);
            store.save(std::nullopt, userSays("draft, longer"), std::nullopt, typed);
            EXPECT_TRUE(store.rename(typed, " Typed "));
            EXPECT_FALSE(store.rename(older.id, "not shown yet, so not renamed"));
            ConversationRef gone = store.save("gone", userSays("x"), std::nullopt, std::nullopt);
            store.remove(gone->id);
            // The store cannot know yet that this id is in the file, so the save stands as a new
            // entry until the load joins it with the stored one.
            store.save(std::nullopt, userSays("older, continued"), std::nullopt, older.id);
            store.persist();
            // Nothing is written before the file is read.
            EXPECT_EQ(fileText(), before);

            switch (end) {
                case End::MainLoop:
                    // Needed for the store that waits to be asked. The one already reading takes
                    // the call without harm.
                    store.startLoading();
                    ASSERT_TRUE(test::spinUntil([&] { return !store.loading(); }));
                    store.flush();
                    break;
                case End::Flush:
                    // flush() must finish the load itself, as the main loop is not run here, and
                    // then write the joined list.
                    store.flush();
                    EXPECT_FALSE(store.loading());
                    break;
                case End::Destruction:
                    break;
            }
        }
        std::vector<SavedConversation> disk = onDisk();
        // Three remain: the typed one, newer and older. The one made and deleted during the load
        // must not come back.
        ASSERT_EQ(disk.size(), 3u);
        // The new one in front of the file's, which keep their order; the stored one is
        // updated in place, keeping its site and title.
        EXPECT_EQ(disk[0].id, typed);
        EXPECT_EQ(disk[0].title, "Typed");
        EXPECT_EQ(disk[0].workspaceID, site);
        EXPECT_EQ(disk[0].messages[0].text, "draft, longer");
        EXPECT_EQ(disk[1], newer);
        EXPECT_EQ(disk[2].id, older.id);
        EXPECT_EQ(disk[2].workspaceID, site);
        EXPECT_EQ(disk[2].title, older.title);
        EXPECT_EQ(disk[2].messages[0].text, "older, continued");
    }
}

TEST_F(ConversationStoreTest, AStoreThatReadsWhenAskedReadsNothingBefore) {
    auto older = conversationAt(100);
    writeFile({older});
    ConversationStore store(file_, ConversationStore::Load::WhenAsked);
    int loaded = 0;
    store.signalLoaded().connect([&] { ++loaded; });
    // Gives a load that started by mistake time to finish and show itself before the checks.
    test::spinFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(store.loading());
    EXPECT_TRUE(store.conversations().empty());
    EXPECT_EQ(loaded, 0);

    store.startLoading();
    ASSERT_TRUE(test::spinUntil([&] { return !store.loading(); }));
    ASSERT_EQ(store.conversations().size(), 1u);
    EXPECT_EQ(*store.conversations()[0], older);
    // Asking again reads nothing again.
    store.startLoading();
    // Lets a second load, if there were one, deliver its signal, which would make the count 2.
    test::drainMainLoop();
    EXPECT_EQ(loaded, 1);
}

TEST_F(ConversationStoreTest, AnUnreadableFileReadInTheBackgroundIsSetAsideAtTheFirstSave) {
    // Valid JSON and an array, but its element is no conversation, so the failure comes from the
    // content and not from the syntax.
    const std::string original = R"([{"id":"not a conversation"}])";
    writeText(original);
    ConversationStore store(file_, ConversationStore::Load::InBackground);
    int errors = 0;
    store.signalError().connect([&] { ++errors; });
    store.save(std::nullopt, userSays("typed during the load"), std::nullopt, std::nullopt);
    // Opened before the main loop runs, so the message has to be printed from here on, while the
    // load is being completed.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(test::spinUntil([&] { return !store.loading(); }));
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("is not a readable list of conversations"), std::string::npos)
        << printed;
    EXPECT_EQ(errors, 1);
    ASSERT_TRUE(store.lastError());
    EXPECT_TRUE(store.lastError()->starts_with("Conversations could not be read: "))
        << *store.lastError();
    store.flush();
    auto copies = setAside();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(files::read(copies[0]).value_or(""), original);
    auto disk = onDisk();
    ASSERT_EQ(disk.size(), 1u);
    EXPECT_EQ(disk[0].messages[0].text, "typed during the load");
}

// A save writes the whole file, but encodes only what changed since the conversation's last
// version: a turn appended to a long conversation costs what a turn in a short one does. The
// file stays byte for byte what encoding every conversation whole gives.
TEST_F(ConversationStoreTest, ASaveEncodesWhatChangedNotTheWholeConversation) {
    // Builds a long conversation with the roles alternating from user. Each text has an accented
    // letter, a quote and a backslash, so pieces of reused text that were escaped wrongly or twice
    // would show in the comparison of the files.
    auto grown = [](std::size_t count) {
        auto c = std::make_shared<SavedConversation>();
        c->title = "Long";
        c->workspaceID = Uuid::generate();
        for (std::size_t i = 0; i < count; ++i) {
            c->messages.push_back(message(i % 2 ? ChatRole::Assistant : ChatRole::User,
                                          "turn " + std::to_string(i) + " \u00e9\"\\"));
        }
        return c;
    };
    using Change = std::function<void(SavedConversation&)>;
    struct Case {
        const char* name;
        Change change;
        // Messages encoded for the new version.
        std::function<std::size_t(std::size_t)> encoded;
    };
    // Reuse covers the messages at the start that are the same in both versions. Changing the
    // third of 10 keeps two and encodes 8 again, and 998 of 1000. A new title, a new time or a
    // dropped last message encodes none.
    const Case cases[] = {
        {"a message appended",
         [](SavedConversation& c) { c.messages.push_back(message(ChatRole::User, "next")); },
         [](std::size_t) { return std::size_t{1}; }},
        {"a turn appended",
         [](SavedConversation& c) {
             c.messages.push_back(message(ChatRole::User, "next"));
             c.messages.push_back(message(ChatRole::Assistant, "done"));
         },
         [](std::size_t) { return std::size_t{2}; }},
        {"only the title and time",
         [](SavedConversation& c) {
             c.title = "Renamed";
             c.updatedAt = fromReferenceSeconds(12.5);
         },
         [](std::size_t) { return std::size_t{0}; }},
        {"the third message changed", [](SavedConversation& c) { c.messages[2].text = "edited"; },
         [](std::size_t count) { return count - 2; }},
        {"the last message dropped", [](SavedConversation& c) { c.messages.pop_back(); },
         [](std::size_t) { return std::size_t{0}; }},
        {"renamed and a message appended",
         [](SavedConversation& c) {
             c.title = "Renamed";
             c.messages.push_back(message(ChatRole::User, "next"));
         },
         [](std::size_t) { return std::size_t{1}; }},
    };
    for (const Case& c : cases) {
        // The two lengths show that the cost follows the change: one appended message costs 1
        // whether 10 or 1000 stand before it.
        for (std::size_t count : {std::size_t{10}, std::size_t{1000}}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(count) + " messages");
            ConversationFileWriter writer(file_);
            auto other = std::make_shared<const SavedConversation>(conversationAt(3));
            std::shared_ptr<const SavedConversation> first = grown(count);
            writer.submit({first, other}, false);
            writer.flush();
            const std::size_t before = writer.messagesEncoded();
            // The first write has nothing to reuse, so it encodes everything: 12 messages for the
            // short conversation and 1002 for the long one, counting the two of "other".
            EXPECT_EQ(before, count + other->messages.size());

            // A changed conversation is a new object with the same id. The version already
            // submitted is left alone, since the writer compares against it.
            auto next = std::make_shared<SavedConversation>(*first);
            c.change(*next);
            // The order in the list is swapped, so reuse has to go by conversation and not by
            // position. The flush() before each reading of the counter makes sure this list has
            // been encoded.
            writer.submit({other, next}, false);
            writer.flush();
            EXPECT_EQ(writer.messagesEncoded() - before, c.encoded(count));
            // Compares with the text of both conversations encoded whole, so text put together
            // from reused pieces may not differ by a single byte.
            EXPECT_EQ(fileText(), dumpJson(Json::array({other->toJson(), next->toJson()})));

            // What the version before handed on serves the one after it as well.
            auto after = std::make_shared<SavedConversation>(*next);
            after->messages.push_back(message(ChatRole::Assistant, "after"));
            const std::size_t sofar = writer.messagesEncoded();
            writer.submit({after, other}, false);
            writer.flush();
            EXPECT_EQ(writer.messagesEncoded() - sofar, 1u);
            EXPECT_EQ(fileText(), dumpJson(Json::array({after->toJson(), other->toJson()})));
        }
    }
}

// Two versions of one conversation in the same list (a file written by hand can hold them):
// the older one keeps its own text while the newer one shares it.
TEST_F(ConversationStoreTest, AVersionStillListedKeepsItsTextWhenANewerOneSharesIt) {
    auto first = std::make_shared<SavedConversation>(conversationAt(3));
    ConversationFileWriter writer(file_);
    writer.submit({first}, false);
    writer.flush();
    auto next = std::make_shared<SavedConversation>(*first);
    next->messages.push_back(message(ChatRole::User, "next"));
    // Both entries have the same id, with two and three messages. If the newer one took the shared
    // text away from the older, the first entry would be written wrong.
    writer.submit({first, next}, false);
    writer.flush();
    EXPECT_EQ(fileText(), dumpJson(Json::array({first->toJson(), next->toJson()})));
    auto last = std::make_shared<SavedConversation>(*next);
    last->messages.push_back(message(ChatRole::Assistant, "last"));
    // Now only the newest version is listed, with four messages. It must still come out whole
    // after the two versions its text builds on have left the list.
    writer.submit({last}, false);
    writer.flush();
    EXPECT_EQ(fileText(), dumpJson(Json::array({last->toJson()})));
}

}  // namespace
}  // namespace qv
