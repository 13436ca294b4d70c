#include "Platform/Core/SecretMask.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

// A key as long as a project key of a hosted provider, of characters the filler never uses.
const std::string kKey = "sk-proj-A1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6Q7r8S9t0U1v";

std::string firstBytes(std::string text, std::size_t bound) {
    if (text.size() > bound) text.resize(bound);
    return text;
}

// Whether any piece of the key (a run of 4 or more of its bytes) shows in `text`; its first
// three bytes ("sk-") tell nothing.
bool showsPartOfKey(const std::string& text) {
    for (std::size_t at = 0; at + 4 <= kKey.size(); ++at) {
        if (text.find(kKey.substr(at, 4)) != std::string::npos) return true;
    }
    return false;
}

// The key wherever a cut can meet it: at the start, at the end, across the cut at every byte,
// and twice, the second echo moving across the cut (the first one's mask shortens the text, so
// a cut after masking reaches further into the source than one before it).
TEST(SecretMaskTest, NoPieceOfAKeyOutlivesACutWhereverTheKeyLies) {
    constexpr std::size_t kBound = 120;
    auto cut = [](std::string text) { return firstBytes(std::move(text), kBound); };
    struct Case {
        std::string name;
        std::string text;
        bool partial;
    };
    std::vector<Case> cases = {
        {"at the start", kKey + std::string(200, '.'), false},
        {"at the end, kept whole", std::string(30, '.') + kKey, false},
        {"at the end, cut off", std::string(300, '.') + kKey, false},
        {"the text stops inside the key", std::string(20, '.') + kKey.substr(0, 30), true},
    };
    for (std::size_t at = kBound - kKey.size() - 2; at <= kBound + 2; ++at) {
        const std::string filler(at, '.');
        cases.push_back({"across the cut at " + std::to_string(at),
                         filler + kKey + std::string(100, '.'), false});
        cases.push_back({"twice, the second at " + std::to_string(at + kKey.size()),
                         kKey + filler + kKey + std::string(100, '.'), false});
        cases.push_back({"twice, the source ending inside the second at " + std::to_string(at),
                         (kKey + filler + kKey).substr(0, kBound + kKey.size() - 3), true});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string kept = secret_mask::maskThenCut(c.text, kKey, cut, c.partial);
        EXPECT_FALSE(showsPartOfKey(kept)) << kept;
        // Filler and masks, and at most the key's first three bytes at the very end.
        std::string rest = kept;
        for (std::size_t n = 3; n > 0; --n) {
            if (rest.ends_with(kKey.substr(0, n))) {
                rest.resize(rest.size() - n);
                break;
            }
        }
        EXPECT_EQ(rest.find_first_not_of(".*"), std::string::npos) << kept;
        EXPECT_LE(kept.size(), kBound);
    }
}

TEST(SecretMaskTest, OnlyWholeEchoesAreMaskedInAWholeText) {
    EXPECT_EQ(secret_mask::mask("a " + kKey + " b " + kKey, kKey), "a *** b ***");
    // Text that merely starts like the key, and was not cut, is left as it is.
    EXPECT_EQ(secret_mask::maskThenCut("ends in sk-", kKey, [](std::string t) { return t; }),
              "ends in sk-");
    EXPECT_EQ(secret_mask::mask("abc", "abc"), "abc") << "a very short key is not masked";
}

}  // namespace
}  // namespace qv
