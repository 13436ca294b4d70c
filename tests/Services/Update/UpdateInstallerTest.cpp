/*
 * Drives UpdateChecker's installation from a release description to the relaunch, against a fake
 * HTTP server and folders below a temporary directory. A test sets the fixture's fields, builds a
 * checker that copies most of them into its environment, publishes an archive and runs
 * installAndRelaunch. By default the start of the install script is only recorded, so the early
 * stages can be checked without replacing anything. Two tests run the real script instead and
 * watch the installed copy, where the relaunched program leaves a note of its version.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "Platform/Core/Process.h"
#include "Services/PollUntil.h"
#include "Services/Update/InstallScript.h"
#include "Services/Update/UpdateArchive.h"
#include "Services/Update/UpdateChecker.h"
#include "Services/Update/ZipFixture.h"
#include "Support/FakeServer.h"
#include "Support/RunUntilDone.h"
#include "Support/TempDir.h"

namespace fs = std::filesystem;

namespace qv {
namespace {

using namespace std::chrono_literals;

// Expected for a malformed digest as well as for a missing one.
constexpr const char* kNoChecksum =
    "This update has no SHA-256 checksum, so Install is disabled. Use Download instead.";

using test::readFile;

// Creates missing parent folders and replaces an existing file. The stream is a temporary, closed
// at the end of its statement, so the content is on file before the mode changes; setting the mode
// explicitly keeps the umask out of the result.
void writeInstalledFile(const fs::path& p, const std::string& content,
                        fs::perms perms = fs::perms(0644)) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    fs::permissions(p, perms);
}

// Gives 64 lower-case hex digits, the one form the installer accepts: the same length in upper
// case is refused below. GLib allocates the string, so it is copied and then freed.
std::string sha256Of(const std::string& bytes) {
    gchar* hex = g_compute_checksum_for_data(
        G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    std::string out(hex);
    g_free(hex);
    return out;
}

// The installed copy, with a program that notes which version was launched (whole, so that a
// test waiting for the note never reads it half written).
void installVersion(const fs::path& root, const std::string& version) {
    // The rename uses /bin/mv by its full path, so a substitute mv placed on PATH by a test cannot
    // interfere with the note.
    writeInstalledFile(root / "bin/quorvane",
                       "#!/bin/sh\nnote=\"$(dirname \"$0\")/../launched-version\"\necho " +
                           version + " > \"$note.part\" && /bin/mv \"$note.part\" \"$note\"\n",
                       fs::perms(0755));
    writeInstalledFile(root / "VERSION", version + "\n");
    writeInstalledFile(root / ".quorvane-install", "");
}

// Holds the folders, the server and the records that the checker's callbacks write to. Those
// callbacks capture the fixture itself, so a checker must not be used after its test has ended.
class UpdateInstaller : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "opt");
        // The quote, spaces, semicolon and command substitution are all legal in a folder name. If
        // the install script left this path unquoted, the shell would split it or run the touch,
        // which the swap test looks for afterwards.
        installRoot_ = dir_ / "opt" / "Quo'rvane $(touch pwned); x";
        installVersion(installRoot_, "1.0");
    }

    // Copies installRoot_, pid_ and maxArchiveBytes_ and looks at scriptPath_ now, so a test must
    // set them before calling this; later changes do not reach a checker already made. With
    // runScriptForReal and no scriptPath_, startScript keeps the environment's own default.
    std::shared_ptr<UpdateChecker> makeChecker(bool runScriptForReal = false) {
        UpdateChecker::Environment env;
        env.http = std::make_shared<HttpClient>();
        env.currentVersion = "1.0";
        env.cachesFolder = dir_ / "cache";
        env.privateTempFolder = dir_ / "private";
        env.installRoot = installRoot_;
        env.pid = pid_;
        env.maxArchiveBytes = maxArchiveBytes_;
        // Reads quitAccepted_ when the checker asks, not when it is built, and counts refused
        // requests too.
        env.requestQuit = [this] {
            ++quitRequests_;
            return quitAccepted_;
        };
        if (!runScriptForReal) {
            // Reports success without running anything, so the installation goes on to its quit
            // request while the installed copy stays as it was.
            env.startScript = [this](const fs::path& script) -> Result<void> {
                startedScripts_.push_back(script);
                return {};
            };
        } else if (!scriptPath_.empty()) {
            env.startScript = [this](const fs::path& script) {
                ProcessOptions options;
                options.argv = {"/bin/bash", script.string()};
                // The test's folder goes in front, as in "/tmp/t/fakebin:/usr/bin", so its
                // commands are found first and the rest still come from the system.
                options.setEnvironment.emplace_back(
                    "PATH", scriptPath_ + ":" + std::string(g_getenv("PATH")));
                return process::spawnDetached(options);
            };
        }
        auto checker = std::make_shared<UpdateChecker>(std::move(env));
        // Captures a plain pointer because the connection belongs to the checker itself: a
        // shared_ptr held there would keep the checker alive for good.
        checker->signalChanged().connect([this, c = checker.get()] {
            // Signals that leave the progress unchanged add nothing, so signals at 0, 0, 0.85 and
            // 0.85 are kept as 0, 0.85.
            if (progress_.empty() || progress_.back() != c->installProgress()) {
                progress_.push_back(c->installProgress());
            }
        });
        return checker;
    }

    // Publishes the archive under a path of its own (/release-1.zip, then /release-2.zip) and
    // returns a release whose digest matches it. The handler owns a copy of the bytes, so `zip`
    // may be a temporary.
    UpdateChecker::Release serve(const test::ZipFixture& zip, std::string version = "2.0") {
        std::string bytes = zip.bytes();
        std::string path = "/release-" + std::to_string(++served_) + ".zip";
        server_.route("GET", path, [bytes](const test::FakeRequest&) {
            return test::FakeResponse::text(200, bytes, "application/zip");
        });
        return {version, server_.url(path), "notes", sha256Of(bytes)};
    }

    fs::path updateFolder() const { return dir_ / "cache" / "QuorvaneUpdates"; }

    test::TempDir dir_;
    test::FakeServer server_;
    fs::path installRoot_;
    // The process the install script waits for; the swap test puts a live one here.
    int pid_ = 999999;
    bool quitAccepted_ = true;
    int quitRequests_ = 0;
    std::string scriptPath_;
    std::vector<fs::path> startedScripts_;
    std::vector<double> progress_;
    // Shared by `serve` and the bound test, so that paths on the one server stay distinct.
    int served_ = 0;
    std::uint64_t maxArchiveBytes_ = UpdateChecker::kMaxArchiveBytes;
};

// Refusal has to come before the cache folder is made, which is why its absence is checked after
// each case.
TEST_F(UpdateInstaller, RefusesBadReleasesBeforeTouchingAnything) {
    struct Case {
        const char* name;
        UpdateChecker::Release release;
        const char* message;
    };
    // Well formed, so the first two cases can fail only on their URL.
    const std::string digest(64, 'a');
    const Case cases[] = {
        {"empty url", {"2.0", "", "", digest}, "Update URL must use https."},
        {"plain http",
         {"2.0", "http://example.com/Q.zip", "", digest},
         "Update URL must use https."},
        {"no digest", {"2.0", "https://example.com/Q.zip", "", ""}, kNoChecksum},
        {"upper-case digest",
         {"2.0", "https://example.com/Q.zip", "", std::string(64, 'A')},
         kNoChecksum},
        {"short digest",
         {"2.0", "https://example.com/Q.zip", "", std::string(63, 'a')},
         kNoChecksum},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto checker = makeChecker();
        test::runUntilDone(checker->installAndRelaunch(c.release));
        EXPECT_EQ(checker->lastError(), c.message);
        EXPECT_FALSE(checker->installing());
        EXPECT_FALSE(fs::exists(dir_ / "cache"));
    }
    EXPECT_TRUE(server_.requests().empty());
}

TEST_F(UpdateInstaller, APackageManagedCopyOnlyOffersTheDownload) {
    installRoot_.clear();
    // Built by hand because makeChecker always fills in an install root; here it is left out. The
    // release carries a well-formed digest, so the refusal is about this copy and not about the
    // checksum.
    UpdateChecker::Environment env;
    env.http = std::make_shared<HttpClient>();
    env.cachesFolder = dir_ / "cache";
    auto checker = std::make_shared<UpdateChecker>(std::move(env));
    EXPECT_FALSE(checker->canSelfInstall());
    test::runUntilDone(
        checker->installAndRelaunch({"2.0", server_.url("/Q.zip"), "", std::string(64, 'a')}));
    EXPECT_EQ(checker->lastError(),
              "This copy of Quorvane can't update itself, so Install is disabled. Use Download "
              "instead.");
    EXPECT_FALSE(fs::exists(dir_ / "cache"));
}

// The second release has neither URL nor digest and would be refused with an error by itself. That
// lastError stays empty shows the call returns before it looks at the release.
TEST_F(UpdateInstaller, ASecondCallWhileInstallingChangesNothing) {
    auto checker = makeChecker();
    auto release = serve(test::ZipFixture().app("", "2.0"));
    // Starts the first installation without waiting for it; it must already count as installing
    // when this returns, or the second call would not meet a running one.
    detach(checker->installAndRelaunch(release));
    ASSERT_TRUE(checker->installing());
    test::runUntilDone(checker->installAndRelaunch({"3.0", "", "", ""}));
    EXPECT_EQ(checker->lastError(), std::nullopt);
    // The quit request marks the end of the first installation, so only then is the number of
    // started scripts final.
    ASSERT_TRUE(test::spinUntil([&] { return quitRequests_ == 1; }));
    EXPECT_EQ(startedScripts_.size(), 1u);
}

TEST_F(UpdateInstaller, DownloadFailureLeavesAnEmptyUpdateFolderAndWipesLeftovers) {
    // Stands for what an interrupted earlier update left behind; it must be gone even though the
    // new download fails.
    writeInstalledFile(updateFolder() / "extract/old-leftover", "x");
    server_.route("GET", "/missing.zip",
                  [](const test::FakeRequest&) { return test::FakeResponse::text(404, "no"); });
    auto checker = makeChecker();
    test::runUntilDone(checker->installAndRelaunch(
        {"2.0", server_.url("/missing.zip"), "", std::string(64, 'a')}));
    EXPECT_EQ(checker->lastError(), "The update download failed.");
    EXPECT_FALSE(checker->installing());
    ASSERT_TRUE(fs::is_directory(updateFolder()));
    EXPECT_TRUE(fs::is_empty(updateFolder()));
}

TEST_F(UpdateInstaller, AChecksumMismatchStopsBeforeUnpacking) {
    auto checker = makeChecker();
    auto release = serve(test::ZipFixture().app("", "2.0"));
    // Swaps one digit for another valid hex digit, so the digest passes the format check and fails
    // only when compared with the downloaded bytes.
    release.sha256[10] = release.sha256[10] == '0' ? '1' : '0';
    test::runUntilDone(checker->installAndRelaunch(release));
    EXPECT_EQ(checker->lastError(), "Checksum mismatch \u2014 the download was rejected.");
    EXPECT_FALSE(checker->installing());
    EXPECT_TRUE(fs::is_empty(updateFolder()));  // no archive, no "extract"
    EXPECT_TRUE(startedScripts_.empty());
}

// The archive is read no further than its bound: a body one byte past it is refused, from its
// stated length before any of it is read or as it comes without one, and so is a stated length
// past the bound whatever the body then holds. Nothing of it stays in the update folder.
TEST_F(UpdateInstaller, AnArchivePastItsBoundIsRefused) {
    const std::string archive = test::ZipFixture().app("", "2.0").bytes();
    const std::uint64_t size = archive.size();
    auto pieces = [&archive] {
        std::vector<std::string> out;
        // Cuts the archive into parts of at most 1000 bytes; 2500 bytes would give 1000, 1000 and
        // 500, since substr stops at the end.
        for (std::size_t at = 0; at < archive.size(); at += 1000)
            out.push_back(archive.substr(at, 1000));
        return out;
    };
    struct Case {
        const char* name;
        std::uint64_t bound;
        test::FakeResponse response;
        bool refused;
    };
    // The head states more than the body, which fits the bound, holds; the body never comes.
    test::FakeResponse lying = test::FakeResponse::stream(pieces(), {}, "application/zip");
    lying.cutConnection = true;
    lying.headOnly = true;
    // The bound is inclusive: with a bound of size - 1 the archive is one byte too long, with size
    // it just fits. The accepted case must stay last, because the refused ones expect that no
    // script has been started yet and the fixture's records carry over from case to case.
    Case cases[] = {
        {"stated length one byte over", size - 1,
         test::FakeResponse::text(200, archive, "application/zip"), true},
        {"no stated length, one byte over", size - 1,
         test::FakeResponse::stream(pieces(), {}, "application/zip"), true},
        {"a stated length past the bound, the body within it", size, lying, true},
        {"exactly the bound", size, test::FakeResponse::text(200, archive, "application/zip"),
         false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be set before makeChecker, which copies it.
        maxArchiveBytes_ = c.bound;
        const std::string path = "/bounded-" + std::to_string(++served_) + ".zip";
        server_.route("GET", path,
                      [response = c.response](const test::FakeRequest&) { return response; });
        auto checker = makeChecker();
        test::runUntilDone(
            checker->installAndRelaunch({"2.0", server_.url(path), "", sha256Of(archive)}));
        if (!c.refused) {
            EXPECT_EQ(checker->lastError(), std::nullopt);
            EXPECT_EQ(startedScripts_.size(), 1u);
            EXPECT_EQ(quitRequests_, 1);
            continue;
        }
        EXPECT_FALSE(checker->installing());
        EXPECT_EQ(checker->lastError(), "The update archive is larger than " +
                                            std::to_string(c.bound) +
                                            " bytes, so it was not downloaded.");
        ASSERT_TRUE(fs::is_directory(updateFolder()));
        EXPECT_TRUE(fs::is_empty(updateFolder()));
        EXPECT_TRUE(startedScripts_.empty());
    }
}

TEST_F(UpdateInstaller, UnsafeOrEmptyArchivesAreRefused) {
    {
        auto checker = makeChecker();
        test::runUntilDone(checker->installAndRelaunch(
            serve(test::ZipFixture().app("", "2.0").file("../../escaped", "x"), "2.0")));
        ASSERT_TRUE(checker->lastError());
        EXPECT_TRUE(checker->lastError()->starts_with("Could not unpack the update: "))
            << *checker->lastError();
        // From cache/QuorvaneUpdates/extract, two steps up lead to cache, so this is where the
        // entry would land if its path were followed.
        EXPECT_FALSE(fs::exists(dir_ / "cache" / "escaped"));
        EXPECT_FALSE(checker->installing());
    }
    {
        auto checker = makeChecker();
        test::runUntilDone(checker->installAndRelaunch(
            serve(test::ZipFixture().file("Other/readme", "x"), "2.1")));
        EXPECT_EQ(checker->lastError(), "The update archive did not contain Quorvane.");
        // The archive passed its checksum and stays in the update folder, unlike after a failed
        // download or a mismatch.
        EXPECT_TRUE(fs::exists(updateFolder() / "Quorvane-2.1.zip"));
    }
    EXPECT_TRUE(startedScripts_.empty());
    EXPECT_EQ(readFile(installRoot_ / "VERSION"), "1.0\n");
}

// The version becomes part of the archive's file name, so each slash turns into an underscore:
// "a/../../b" gives "a_.._.._b". The dots may stay, since without a separator they cannot lead out
// of the folder.
TEST_F(UpdateInstaller, AFeedVersionCannotNameAPath) {
    auto checker = makeChecker();
    test::runUntilDone(
        checker->installAndRelaunch(serve(test::ZipFixture().app("", "2"), "a/../../b")));
    EXPECT_EQ(checker->lastError(), std::nullopt);
    EXPECT_TRUE(fs::exists(updateFolder() / "Quorvane-a_.._.._b.zip"));
}

// A refused quit is the user's choice and not an error: installing ends and lastError stays empty.
// The script has been started by then, because the quit is requested after it.
TEST_F(UpdateInstaller, RefusedQuitEndsTheInstallation) {
    quitAccepted_ = false;
    auto checker = makeChecker();
    test::runUntilDone(checker->installAndRelaunch(serve(test::ZipFixture().app("", "2.0"))));
    EXPECT_EQ(quitRequests_, 1);
    EXPECT_FALSE(checker->installing());
    EXPECT_EQ(checker->lastError(), std::nullopt);
    ASSERT_EQ(startedScripts_.size(), 1u);
    struct stat st {};
    ASSERT_EQ(::stat(startedScripts_[0].c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds, leaving the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_EQ(startedScripts_[0].parent_path(), dir_ / "private");
}

// A stand-in for the running application: the script must wait until it has ended.
class StandInProcess {
public:
    // GSubprocess reaps its child when it ends, so the pid does not linger as a zombie that would
    // still look alive to the waiting script.
    StandInProcess() {
        const char* argv[] = {"sleep", "0.6", nullptr};
        proc_ = g_subprocess_newv(argv, G_SUBPROCESS_FLAGS_NONE, nullptr);
    }
    ~StandInProcess() {
        if (proc_) g_object_unref(proc_);
    }
    // GLib gives the pid as decimal text, and null once the process has ended, so call this while
    // the sleep is still running.
    int pid() const { return std::stoi(g_subprocess_get_identifier(proc_)); }

private:
    GSubprocess* proc_ = nullptr;
};

TEST_F(UpdateInstaller, TheScriptSwapsInTheNewVersionAndRelaunchesIt) {
    StandInProcess app;
    pid_ = app.pid();
    auto checker = makeChecker(true);
    test::runUntilDone(checker->installAndRelaunch(serve(test::ZipFixture().app("", "2.0"))));
    ASSERT_EQ(checker->lastError(), std::nullopt);
    // After an accepted quit the installation still counts as running, since the script has yet to
    // do the swap.
    EXPECT_TRUE(checker->installing());
    EXPECT_EQ(quitRequests_, 1);
    // The doubles are compared exactly, so the scaled steps are written as products and not as
    // 0.0425 and 0.765.
    EXPECT_EQ(progress_, (std::vector<double>{0, 0.05 * 0.85, 0.9 * 0.85, 0.85, 0.88, 0.94, 1}));

    // The script runs detached and goes on after installAndRelaunch has returned. The note comes
    // from the relaunched program, so once it exists the new files are in place.
    ASSERT_TRUE(
        test::pollUntil([&] { return fs::exists(installRoot_ / "launched-version"); }, 10s));
    EXPECT_EQ(readFile(installRoot_ / "VERSION"), "2.0\n");
    EXPECT_EQ(readFile(installRoot_ / "launched-version"), "2.0\n");
    fs::path backup = installRoot_;
    // Appends to the last path component without a separator, so the backup is a sibling of the
    // install root and not a file inside it.
    backup += ".qv-bak";
    fs::path staged = installRoot_;
    staged += ".qv-new";
    EXPECT_FALSE(fs::exists(backup));
    EXPECT_FALSE(fs::exists(staged));
    EXPECT_FALSE(fs::exists(dir_ / "opt" / "pwned"));
    // The script removes itself at a moment the note says nothing about, hence a wait of its own;
    // the log stays and is read next.
    ASSERT_TRUE(test::pollUntil(
        [&] { return !fs::exists(dir_ / "private" / InstallScript::scriptName(pid_)); }, 5s));
    std::string log = readFile(dir_ / "private" / InstallScript::logName(pid_));
    EXPECT_NE(log.find("Waiting for pid"), std::string::npos) << log;
    EXPECT_NE(log.find("Launching " + installRoot_.string()), std::string::npos) << log;
}

TEST_F(UpdateInstaller, AFailingSwapPutsTheOldVersionBack) {
    // The move of the staged copy into place fails; every other move works.
    scriptPath_ = (dir_ / "fakebin").string();
    // Only the third argument is matched, so this depends on the order in which the install script
    // passes arguments to mv. The other moves go to /bin/mv by full path, because a plain mv would
    // find this file again.
    writeInstalledFile(
        dir_ / "fakebin/mv",
        "#!/bin/sh\ncase \"$3\" in *.qv-new) echo 'mv: simulated failure' >&2; exit 1;; "
        "esac\nexec /bin/mv \"$@\"\n",
        fs::perms(0755));
    auto checker = makeChecker(true);
    test::runUntilDone(checker->installAndRelaunch(serve(test::ZipFixture().app("", "2.0"))));
    // The swap fails after the checker's part is over, so the failure shows in the script's log
    // and not in lastError.
    ASSERT_EQ(checker->lastError(), std::nullopt);

    ASSERT_TRUE(
        test::pollUntil([&] { return fs::exists(installRoot_ / "launched-version"); }, 10s));
    // The old version must be back in place and also be the one relaunched; the backup is gone
    // because it was moved back.
    EXPECT_EQ(readFile(installRoot_ / "VERSION"), "1.0\n");
    EXPECT_EQ(readFile(installRoot_ / "launched-version"), "1.0\n");
    fs::path backup = installRoot_;
    backup += ".qv-bak";
    EXPECT_FALSE(fs::exists(backup));
    std::string log = readFile(dir_ / "private" / InstallScript::logName(pid_));
    EXPECT_NE(log.find("simulated failure"), std::string::npos) << log;
    EXPECT_NE(log.find("restoring"), std::string::npos) << log;
}

}  // namespace
}  // namespace qv
