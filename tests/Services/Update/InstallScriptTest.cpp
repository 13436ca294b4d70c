#include "Services/Update/InstallScript.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(InstallScript, QuotesPathsForTheShell) {
    EXPECT_EQ(InstallScript::shellQuote("/opt/Quorvane"), "'/opt/Quorvane'");
    EXPECT_EQ(InstallScript::shellQuote("/home/o'brien/a b"), "'/home/o'\\''brien/a b'");
    EXPECT_EQ(InstallScript::shellQuote("$(rm -rf ~); `x` \"y\""), "'$(rm -rf ~); `x` \"y\"'");
    EXPECT_EQ(InstallScript::shellQuote(""), "''");
}

TEST(InstallScript, NamesAndHeader) {
    EXPECT_EQ(InstallScript::scriptName(4242), "qv-install-4242.sh");
    EXPECT_EQ(InstallScript::logName(4242), "qv-install-4242.log");
    std::string text = InstallScript::text("/c/extract/Quorvane", "/opt/it's", 77, "/r/x.log");
    EXPECT_TRUE(
        text.starts_with("#!/bin/bash\nset -euo pipefail\nPID=77\nSRC='/c/extract/Quorvane'\n"
                         "DST='/opt/it'\\''s'\nLOG='/r/x.log'\nexec >>\"$LOG\" 2>&1\n"
                         "echo \"Waiting for pid $PID to exit\u2026\"\n"));
    EXPECT_TRUE(text.ends_with("rm -f -- \"$0\""));
}

}  // namespace
}  // namespace qv
