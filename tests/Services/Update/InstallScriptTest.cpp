/*
 * Checks the bash installer that InstallScript generates, first as text and then by running it.
 * The text tests pin the quoting of paths, the file names built from a process id and the header
 * that opens the log. The last test writes a script to disk, runs it with a source folder that
 * does not exist, and then inspects the log and the places the links pointed to.
 */
#include "Services/Update/InstallScript.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "Support/TempDir.h"

namespace qv {
namespace {

TEST(InstallScript, QuotesPathsForTheShell) {
    EXPECT_EQ(InstallScript::shellQuote("/opt/Quorvane"), "'/opt/Quorvane'");
    // Single quotes cannot hold a single quote, so the string is closed, an escaped quote is added
    // and a new string is opened.
    EXPECT_EQ(InstallScript::shellQuote("/home/o'brien/a b"), "'/home/o'\\''brien/a b'");
    EXPECT_EQ(InstallScript::shellQuote("$(rm -rf ~); `x` \"y\""), "'$(rm -rf ~); `x` \"y\"'");
    // An empty path must still give a word, or the shell would drop it.
    EXPECT_EQ(InstallScript::shellQuote(""), "''");
}

TEST(InstallScript, NamesAndHeader) {
    EXPECT_EQ(InstallScript::scriptName(4242), "qv-install-4242.sh");
    EXPECT_EQ(InstallScript::logName(4242), "qv-install-4242.log");
    std::string text = InstallScript::text("/c/extract/Quorvane", "/opt/it's", 77, "/r/x.log");
    // The order matters: the old log is removed before noclobber is set, so the redirection has to
    // create a new file, and noclobber is lifted once the log is open.
    EXPECT_TRUE(
        text.starts_with("#!/bin/bash\nset -euo pipefail\nPID=77\nSRC='/c/extract/Quorvane'\n"
                         "DST='/opt/it'\\''s'\nLOG='/r/x.log'\nrm -f -- \"$LOG\"\n"
                         "set -o noclobber\nexec >\"$LOG\" 2>&1\nset +o noclobber\n"
                         "echo \"Waiting for pid $PID to exit\u2026\"\n"));
    EXPECT_TRUE(text.ends_with("rm -f -- \"$0\""));
}

// The script writes its log in the private folder; a link standing there (to a file, or to one
// that does not exist yet) is replaced by the log, never written through.
TEST(InstallScript, TheLogIsNeverWrittenThroughALink) {
    test::TempDir dir;
    std::filesystem::create_directory(dir / "elsewhere");
    test::writeFile(dir / "elsewhere" / "notes.txt", "mine\n");
    // The child ends at once and is reaped, so the script is given the id of a process that has
    // already gone. _exit keeps the child from running the test program's exit handlers.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    for (const char* points : {"notes.txt", "made.txt"}) {
        SCOPED_TRACE(points);
        const std::filesystem::path log = dir / "qv-install.log";
        // Removes the log left by the previous round, since create_symlink fails when the name is
        // taken. In the first round there is nothing to remove, which is no error.
        std::filesystem::remove(log);
        std::filesystem::create_symlink(dir / "elsewhere" / points, log);
        const std::filesystem::path script = dir / "qv-install.sh";
        test::writeFile(script, InstallScript::text((dir / "no-staged-copy").string(),
                                                    (dir / "installed").string(),
                                                    static_cast<int>(gone), log.string()));
        const std::string command = "/bin/bash " + script.string();
        gint status = 0;
        ASSERT_TRUE(g_spawn_command_line_sync(command.c_str(), nullptr, nullptr, &status, nullptr));
        EXPECT_FALSE(g_spawn_check_wait_status(status, nullptr)) << "no staged copy: it fails";
        EXPECT_FALSE(std::filesystem::is_symlink(log));
        EXPECT_NE(test::readFile(log).find("Missing staged app"), std::string::npos);
        EXPECT_EQ(test::readFile(dir / "elsewhere" / "notes.txt"), "mine\n");
        EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere" / "made.txt"));
    }
}

}  // namespace
}  // namespace qv
