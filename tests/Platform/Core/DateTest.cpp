#include "Platform/Core/Date.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(DateTest, FormatLocalReadsTheMomentAndRejectsWhatGLibCannotHold) {
    // "%s" is seconds since the epoch, the same in every time zone.
    EXPECT_EQ(formatLocal(Date(std::chrono::seconds(1'000'000'000)), "%s"), "1000000000");
    EXPECT_EQ(formatLocal(
                  Date(std::chrono::seconds(1'000'000'000) + std::chrono::milliseconds(999)), "%s"),
              "1000000000");
    EXPECT_EQ(formatLocal(Date(std::chrono::hours(24 * 366 * 10'000)), "%s"), "");
}

}  // namespace
}  // namespace qv
