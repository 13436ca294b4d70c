/*
 * Pins the wording of update errors, where the unpacker's detail is trimmed before it follows the
 * fixed text.
 */
#include "Services/Update/UpdateError.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(UpdateError, MessagesCarryTheTrimmedUnpackerText) {
    EXPECT_EQ(userMessage(UpdateError::DownloadFailed), "The update download failed.");
    EXPECT_EQ(userMessage(UpdateError::ExtractFailed, "  bad entry\n"),
              "Could not unpack the update: bad entry");
    // U+0085 is whitespace outside ASCII; a detail that trims to nothing drops the colon too.
    EXPECT_EQ(userMessage(UpdateError::ExtractFailed, " \n\t\u0085"),
              "Could not unpack the update.");
    EXPECT_EQ(userMessage(UpdateError::ExtractFailed), "Could not unpack the update.");
}

}  // namespace
}  // namespace qv
