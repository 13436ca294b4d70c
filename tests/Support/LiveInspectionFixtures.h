#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Support/SourceDir.h"

namespace qv::test {

// A file of tests/Fixtures/LiveInspection without its final line break, so that goldens compare
// with texts that end without one.
inline std::string liveInspectionFixture(const std::string& name) {
    std::ifstream in(sourceDir() / "tests" / "Fixtures" / "LiveInspection" / name);
    EXPECT_TRUE(in) << name;
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

}  // namespace qv::test
