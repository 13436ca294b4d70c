/*
 * Runs real child processes through process::run and checks what comes back. A program that
 * started and ended by itself yields a result, even with a failing exit status; one that could not
 * start, ran out of time or was cancelled yields an error. runUntilDone waits for each task to
 * finish.
 */
#include "Platform/Core/Process.h"

#include <gtest/gtest.h>

#include "Platform/Core/Async.h"
#include "Support/RunUntilDone.h"
#include "Support/TempDir.h"

using namespace std::chrono_literals;

namespace qv {
namespace {

TEST(ProcessTest, ArgumentsStayDataAndOutputIsCollected) {
    test::TempDir dir;
    ProcessOptions options;
    // With sh -c, the argument after the script becomes $0, so "sh" fills that place and the four
    // after it are "$@". printf repeats its format for each, ending every one with a bar.
    options.argv = {"/bin/sh", "-c", "printf '%s|' \"$@\"; printf err >&2; pwd; echo \"$QV_X\"; exit 3",
                    "sh", "a b", "$(touch pwned)", "; rm -rf /", "'q'"};
    options.workingDirectory = dir.path();
    options.setEnvironment = {{"QV_X", "value"}};
    auto result = test::runUntilDone(process::run(options));
    ASSERT_TRUE(result.has_value()) << result.error().detail;
    EXPECT_TRUE(result->exited);
    EXPECT_EQ(result->exitStatus, 3);
    EXPECT_FALSE(result->success());
    EXPECT_EQ(result->out, "a b|$(touch pwned)|; rm -rf /|'q'|" + dir.path().string() + "\nvalue\n");
    EXPECT_EQ(result->err, "err");
    // Had a shell expanded the argument, touch would have left this file in the working directory.
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
}

TEST(ProcessTest, FeedsInputAndUnsetsEnvironment) {
    ProcessOptions options;
    // cat returns only once its input is closed, so this also shows that stdin is shut after the
    // text. ${HOME-unset} prints "unset" for a missing variable but not for an empty one.
    options.argv = {"/bin/sh", "-c", "cat; echo \"[${HOME-unset}]\""};
    options.input = "from stdin\n";
    options.unsetEnvironment = {"HOME"};
    auto result = test::runUntilDone(process::run(options));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->out, "from stdin\n[unset]\n");
}

TEST(ProcessTest, TimeoutAndCancelKillTheProcess) {
    ProcessOptions options;
    // An hour: a process that were not killed would outlast the waits' bounds.
    options.argv = {"/bin/sleep", "3600"};
    options.timeout = 50ms;
    auto timedOut = test::runUntilDone(process::run(options));
    ASSERT_FALSE(timedOut.has_value());
    EXPECT_EQ(timedOut.error().code, ErrorCode::TimedOut);

    // Zero means no time limit, which leaves cancelling as the only way this run can end early.
    options.timeout = 0ms;
    Cancellable cancel;
    TimeoutSource trigger(50ms, [cancel] { cancel.cancel(); });
    auto cancelled = test::runUntilDone(process::run(options, cancel));
    ASSERT_FALSE(cancelled.has_value());
    EXPECT_EQ(cancelled.error().code, ErrorCode::Cancelled);
}

TEST(ProcessTest, MissingProgramIsAProcessError) {
    auto result = test::runUntilDone(process::run({.argv = {"/nonexistent/program"}}));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, ErrorCode::Process);
    // An empty argv is reported as an error too.
    EXPECT_FALSE(test::runUntilDone(process::run({})).has_value());
    EXPECT_TRUE(process::findProgram("sh").has_value());
    EXPECT_FALSE(process::findProgram("qv-no-such-program").has_value());
}

}  // namespace
}  // namespace qv
