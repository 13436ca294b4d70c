/*
 * Checks that the window is told of a stop offer only when it starts or ends, and that the
 * callback it receives runs the one given to update().
 */
#include "Controllers/Chat/StopOffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace qv {
namespace {

TEST(StopOffer, TheWindowHearsOnlyOfChanges) {
    std::vector<bool> heard;  // whether each offer the window heard could stop
    std::function<void()> held;
    WindowHooks hooks;
    hooks.offerStop = [&](std::function<void()> stop) {
        heard.push_back(static_cast<bool>(stop));
        held = std::move(stop);
    };
    int stops = 0;
    StopOffer offer(hooks);
    const std::function<void()> stop = [&] { ++stops; };
    // Nothing is offered at first, so the leading false is silent, as are the repeated true and
    // the repeated false: six updates reach the window three times.
    for (bool offers : {false, true, true, false, false, true}) offer.update(offers, stop);
    EXPECT_EQ(heard, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(offer.offers());
    held();
    EXPECT_EQ(stops, 1);
}

TEST(StopOffer, APaneOutsideAWindowOffersToNobody) {
    StopOffer offer{WindowHooks{}};
    offer.update(true, [] {});
    EXPECT_TRUE(offer.offers());
}

}  // namespace
}  // namespace qv
