/*
 * Checks that a font cache hands out one shared object per family, size and weight, and calls its
 * maker when it holds none. The fixture's request() passes cache.font() a maker that counts its
 * calls and stores the cache key in the fake font. Tests can then compare pointers for identity,
 * the key for content and the count for hits and misses.
 */
#include "DesignSystem/FontCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace qv {
namespace {

struct FakeFont {
    std::string key;
};

class FontCacheTest : public ::testing::Test {
protected:
    FontCache<FakeFont>::Pointer request(std::string_view family, double size, FontWeight weight) {
        return cache.font(family, size, weight, [this](std::string_view f, double s, FontWeight w) {
            ++makes;
            // A null pointer stands for a font that cannot be made. The count goes up before this,
            // so failed attempts are counted too.
            if (f == "Missing") return FontCache<FakeFont>::Pointer();
            return std::make_shared<const FakeFont>(FakeFont{FontChoice::cacheKey(f, s, w)});
        });
    }

    FontCache<FakeFont> cache;
    // Atomic because the concurrent test runs the maker from several threads.
    std::atomic<int> makes = 0;
};

TEST_F(FontCacheTest, MakesEachFontOnceAndReturnsTheSameObject) {
    auto first = request("Hanken Grotesk", 13, FontWeight::Regular);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->key, "Hanken Grotesk|13.0|400");
    EXPECT_EQ(request("Hanken Grotesk", 13, FontWeight::Regular), first);
    EXPECT_EQ(makes, 1);
    EXPECT_NE(request("Hanken Grotesk", 13, FontWeight::Bold), first);
    EXPECT_NE(request("Hanken Grotesk", 13.5, FontWeight::Regular), first);
    // Regular 13, bold 13 and regular 13.5 are three keys, and the repeated request added none.
    EXPECT_EQ(makes, 3);
}

TEST_F(FontCacheTest, CustomWeightsShareRegular) {
    auto regular = request("Hanken Grotesk", 12, FontWeight::Regular);
    EXPECT_EQ(request("Hanken Grotesk", 12, static_cast<FontWeight>(450)), regular);
    EXPECT_EQ(makes, 1);
}

TEST_F(FontCacheTest, AFontThatCannotBeMadeIsTriedAgainNextTime) {
    EXPECT_EQ(request("Missing", 12, FontWeight::Regular), nullptr);
    EXPECT_EQ(request("Missing", 12, FontWeight::Regular), nullptr);
    EXPECT_EQ(makes, 2);
    EXPECT_EQ(cache.size(), 0u);
}

TEST_F(FontCacheTest, ConcurrentRequestsAllGetOneUsableFontPerKey) {
    std::vector<std::thread> threads;
    std::atomic<int> wrong = 0;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                // Sizes run from 10 to 13.5 in halves, which gives the eight keys that the size
                // check below expects.
                double size = 10 + (i % 8) * 0.5;
                auto font = request("Hanken Grotesk", size, FontWeight::Semibold);
                if (!font || font->key != FontChoice::cacheKey("Hanken Grotesk", size,
                                                               FontWeight::Semibold)) {
                    ++wrong;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(cache.size(), 8u);
    // Only threads that missed together may have made a font twice.
    EXPECT_LE(makes.load(), 8 * 8);
    auto settled = request("Hanken Grotesk", 10, FontWeight::Semibold);
    EXPECT_EQ(request("Hanken Grotesk", 10, FontWeight::Semibold), settled);
}

}  // namespace
}  // namespace qv
