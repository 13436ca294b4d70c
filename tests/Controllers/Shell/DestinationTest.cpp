/*
 * Checks that destinationFromTitle takes only a complete title in its exact case, and that each
 * destination's title leads back to that destination.
 */
#include "Controllers/Shell/Destination.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qv {

TEST(DestinationTest, FromTitleMatchesExactTitlesOnly) {
    struct Case {
        const char* text;
        std::optional<Destination> expected;
    } cases[] = {
        {"Command Center", Destination::CommandCenter},
        {"History", Destination::History},
        {"Command", std::nullopt},
        {"command center", std::nullopt},
        {"history", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(destinationFromTitle(c.text), c.expected);
    }
}

TEST(DestinationTest, TitlesAreDistinctAndRoundTrip) {
    std::set<std::string> seen;
    for (Destination d : kAllDestinations) {
        seen.emplace(title(d));
        EXPECT_EQ(destinationFromTitle(title(d)), d);
    }
    // The set drops equal titles, so its size reaches the number of destinations only when all
    // differ.
    EXPECT_EQ(seen.size(), kAllDestinations.size());
    // "Command" is refused by destinationFromTitle, so a short title cannot replace the full one
    // as a key.
    EXPECT_EQ(shortTitle(Destination::CommandCenter), "Command");
    EXPECT_EQ(shortTitle(Destination::Sites), "Sites");
}

}  // namespace qv
