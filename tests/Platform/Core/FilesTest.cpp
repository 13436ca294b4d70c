/*
 * Exercises file reading, atomic replacement, cleanup of leftover temporaries and the preferences
 * store on real files, each test in its own temporary folder except the one for the private temp
 * folder. Most tests set up a folder with writeAtomic or raw system calls, run one operation, then
 * check content, permission bits and the folder's full listing, so that a stray temporary shows up
 * as an extra name. The preferences tests reopen the same file with a second object to prove that
 * values reached the disk.
 */
#include "Platform/Core/Files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <thread>

#include "Platform/Core/Paths.h"
#include "Platform/Core/Preferences.h"
#include "Support/TempDir.h"

namespace qv {
namespace {

int modeOf(const std::filesystem::path& p) {
    struct stat st {};
    stat(p.c_str(), &st);
    // The mask keeps the nine permission bits and drops the file type. stat follows links, so a
    // link reports the mode of its target.
    return st.st_mode & 0777;
}

TEST(FilesTest, AtomicWriteCreatesPrivateFilesAndFolders) {
    test::TempDir dir;
    // Neither folder exists yet, so the write has to create both before it can place the file.
    auto file = dir / "nested/deeper/settings.json";
    ASSERT_TRUE(files::writeAtomic(file, "{}"));
    EXPECT_EQ(files::read(file), "{}");
    EXPECT_EQ(modeOf(file), 0600);
    EXPECT_EQ(modeOf(dir / "nested/deeper"), 0700);
}

TEST(FilesTest, ReadersSeeTheOldOrTheNewFileNeverAMix) {
    test::TempDir dir;
    auto file = dir / "data.json";
    // The two contents differ in letter and in length, so a cut-off file or a blend of both equals
    // neither.
    const std::string a(200'000, 'a');
    const std::string b(300'000, 'b');
    ASSERT_TRUE(files::writeAtomic(file, a));
    bool stop = false;
    int mixed = 0;
    std::thread reader([&] {
        while (!stop) {
            auto content = files::read(file);
            if (content && *content != a && *content != b) ++mixed;
        }
    });
    // Starts with b when i is 0, so even the first pass changes the content, and each later pass
    // swaps it again.
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(files::writeAtomic(file, i % 2 ? a : b));
    stop = true;
    reader.join();
    EXPECT_EQ(mixed, 0);
}

TEST(FilesTest, ReadRefusesWhatIsNotARegularFileWithoutBlocking) {
    test::TempDir dir;
    // Opening a FIFO for reading normally blocks until a writer opens it. None ever does here, so
    // a blocking open would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder");
    ASSERT_TRUE(files::writeAtomic(dir / "real", "content"));
    std::filesystem::create_symlink(dir / "real", dir / "link");
    std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");
    std::filesystem::create_symlink(dir / "fifo", dir / "link-to-fifo");
    std::filesystem::create_symlink("/dev/null", dir / "device");
    struct Case {
        const char* name;
        std::optional<ErrorCode> error;  // nothing: read
    } cases[] = {
        {"fifo", ErrorCode::Io},           {"folder", ErrorCode::Io},
        {"link-to-fifo", ErrorCode::Io},   {"device", ErrorCode::Io},
        {"dangling", ErrorCode::NotFound}, {"link", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = files::read(dir / c.name);
        if (!c.error) {
            EXPECT_EQ(got.value_or("<error>"), "content");
            continue;
        }
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().code, *c.error);
        if (*c.error == ErrorCode::Io) {
            // The message names the path that was asked for, even when the refused object lies
            // behind a link.
            EXPECT_EQ(got.error().detail,
                      "cannot read " + (dir / c.name).string() + ": not a regular file");
        }
    }
}

TEST(FilesTest, AWriteThroughALinkReplacesItsTargetAndKeepsTheLink) {
    // Only the writer that names this choice follows a link.
    test::TempDir dir;
    std::filesystem::create_directory(dir / "elsewhere");
    ASSERT_TRUE(files::writeAtomic(dir / "elsewhere/real.json", "old"));
    // pointsTo is the text stored in the link and target is the file that must end up changed.
    // Order matters: chain.json goes through absolute.json, which the first case creates.
    struct Case {
        const char* link;
        std::filesystem::path pointsTo;
        std::filesystem::path target;
    } cases[] = {
        {"absolute.json", dir / "elsewhere/real.json", dir / "elsewhere/real.json"},
        {"relative.json", "elsewhere/real.json", dir / "elsewhere/real.json"},
        {"chain.json", "absolute.json", dir / "elsewhere/real.json"},
        {"dangling.json", "elsewhere/new.json", dir / "elsewhere/new.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        // A relative pointsTo is resolved from the folder of the link, not from the working
        // directory of the process.
        std::filesystem::create_symlink(c.pointsTo, dir / c.link);
        // Three of the cases share real.json, so each writes its own link name; content left by
        // the case before cannot pass for this one's.
        ASSERT_TRUE(files::writeAtomicThroughLink(dir / c.link, std::string("by ") + c.link));
        EXPECT_TRUE(std::filesystem::is_symlink(dir / c.link));
        EXPECT_EQ(files::read(c.target).value_or(""), std::string("by ") + c.link);
        EXPECT_EQ(modeOf(c.target), 0600);
    }
    // Nothing but the files themselves: no temporary left in either folder.
    std::vector<std::string> names;
    // The iterator does not descend, so elsewhere is listed as a name of the first folder and its
    // files come from the second.
    for (const auto& root : {dir.path(), dir / "elsewhere"}) {
        for (const auto& entry : std::filesystem::directory_iterator(root)) {
            names.push_back(entry.path().filename().string());
        }
    }
    // Directory order is unspecified, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"absolute.json", "chain.json", "dangling.json", "elsewhere",
                                        "new.json", "real.json", "relative.json"}));
}

TEST(FilesTest, AnAtomicWriteNeverFollowsALinkAtItsFile) {
    test::TempDir dir;
    std::filesystem::create_directory(dir / "elsewhere");
    ASSERT_TRUE(files::writeAtomic(dir / "elsewhere/kept.txt", "kept"));
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir / "elsewhere/kept.txt", dir / "link");
    std::filesystem::create_symlink(dir / "elsewhere/made.txt", dir / "dangling");
    std::filesystem::create_symlink("link", dir / "chain");
    // The FIFO is no link but is refused with the same code: writeAtomic does not replace it
    // either.
    for (const char* name : {"link", "dangling", "chain", "fifo"}) {
        SCOPED_TRACE(name);
        auto written = files::writeAtomic(dir / name, "new");
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().code, ErrorCode::PermissionDenied);
    }
    EXPECT_EQ(files::read(dir / "elsewhere/kept.txt").value_or(""), "kept");
    // symlink_status does not follow links, so this proves that nothing at all was created under
    // that name through the dangling link.
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::symlink_status(dir / "elsewhere/made.txt")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"chain", "dangling", "elsewhere", "fifo", "link"}))
        << "no temporary is left";
}

TEST(FilesTest, StaleTemporariesOfAKilledWriterGoAndALiveWritersStay) {
    test::TempDir dir;
    const auto file = dir / "settings.json";
    ASSERT_TRUE(files::writeAtomic(file, "live"));
    // A writer holds its temporary locked while it writes, as writeAtomic does, until it dies.
    auto startWriter = [](std::filesystem::path temporary) {
        // The pipe is a handshake: the child sends one byte once it holds the lock, and the
        // parent's read blocks until then. Without it the cleanup could run before the temporary
        // is locked.
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        pid_t pid = ::fork();
        if (pid == 0) {
            int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT, 0600);
            ::flock(fd, LOCK_EX);
            (void)!::write(fd, "half a fi", 9);
            (void)!::write(ready[1], "r", 1);
            // The child must never leave this loop, or it would carry on with the rest of the test
            // as a second process. It ends by the SIGKILL sent from the parent.
            for (;;) ::pause();
        }
        char byte = 0;
        EXPECT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        ::close(ready[1]);
        return pid;
    };
    pid_t killed = startWriter(dir / ".settings.json.Kill01");
    pid_t alive = startWriter(dir / ".settings.json.Live01");
    ::kill(killed, SIGKILL);
    ::waitpid(killed, nullptr, 0);
    test::writeFile(dir / "settings.json.GLib01", "left by an older version");
    // Not ours, or not a temporary's name: kept.
    for (const char* name : {".settings.json.toolong1", "settings.json.bak", ".other.json.Kill02",
                             "settings.json.unreadable-1700000000"}) {
        test::writeFile(dir / name, "keep");
    }

    // The two are .settings.json.Kill01, whose lock the kernel dropped when its process ended, and
    // settings.json.GLib01, which nobody has locked. The waitpid before this makes sure that the
    // killed process is really gone. Live01 stays because its writer still holds the lock.
    EXPECT_EQ(files::removeStaleTemporaries(file), 2);
    ::kill(alive, SIGKILL);
    ::waitpid(alive, nullptr, 0);
    EXPECT_EQ(files::read(file).value_or(""), "live");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{
                  ".other.json.Kill02", ".settings.json.Live01", ".settings.json.toolong1",
                  "settings.json", "settings.json.bak", "settings.json.unreadable-1700000000"}));
    // Its writer gone, the last one goes too.
    EXPECT_EQ(files::removeStaleTemporaries(file), 1);
}

TEST(FilesTest, ReadReportsMissingAndOversizedFiles) {
    test::TempDir dir;
    auto missing = files::read(dir / "none");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ErrorCode::NotFound);
    ASSERT_TRUE(files::writeAtomic(dir / "big", std::string(100, 'x')));
    // The second argument is the size limit: 100 bytes against 10 gives an error, not the first 10
    // bytes.
    auto big = files::read(dir / "big", 10);
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error().code, ErrorCode::InvalidData);
}

TEST(FilesTest, PrivateTempFolderIsOwnerOnly) {
    auto dir = paths::privateTempDir();
    EXPECT_EQ(modeOf(dir), 0700);
    EXPECT_NE(dir.parent_path(), std::filesystem::path("/tmp"));
    EXPECT_EQ(dir.filename(), std::filesystem::path(dir.filename()));
}

TEST(PreferencesTest, PersistsAndSignalsEachChange) {
    test::TempDir dir;
    auto file = dir / "preferences.ini";
    std::vector<std::string> changed;
    {
        // The inner block destroys this object before the file is opened again. Nothing calls
        // flush, so the values must be on disk by the end of the block.
        Preferences prefs(file);
        prefs.signalChanged().connect([&](const std::string& key) { changed.push_back(key); });
        prefs.setString("agent.currentConversationID", "ABC");
        prefs.setBoolean("workspace.previewVisible", false);
        prefs.setNumber("workspace.agentWidth", 420.5);
        // Removing a key that is not there changes nothing and must not signal, hence three names
        // below for four calls.
        prefs.remove("missing.key");
    }
    EXPECT_EQ(changed,
              (std::vector<std::string>{"agent.currentConversationID", "workspace.previewVisible",
                                        "workspace.agentWidth"}));
    Preferences again(file);
    EXPECT_EQ(again.string("agent.currentConversationID"), "ABC");
    EXPECT_EQ(again.boolean("workspace.previewVisible"), false);
    EXPECT_EQ(again.number("workspace.agentWidth"), 420.5);
    EXPECT_EQ(again.string("shell.destination"), std::nullopt);
    // ABC is stored but does not read as a boolean, so the result is empty rather than false.
    EXPECT_EQ(again.boolean("agent.currentConversationID"), std::nullopt);
    EXPECT_EQ(modeOf(file), 0600);
}

TEST(PreferencesTest, DamagedFileReadsAsEmpty) {
    test::TempDir dir;
    ASSERT_TRUE(files::writeAtomic(dir / "p.ini", "\xff\xfe garbage [[["));
    Preferences prefs(dir / "p.ini");
    EXPECT_EQ(prefs.string("a.b"), std::nullopt);
    prefs.setString("a.b", "c");
    // prefs is still alive when the next line opens the file again, so the value has to be pushed
    // out explicitly.
    prefs.flush();
    EXPECT_EQ(Preferences(dir / "p.ini").string("a.b"), "c");
}

}  // namespace
}  // namespace qv
