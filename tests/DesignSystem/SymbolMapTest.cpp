/*
 * Checks the mapping from symbol names to symbolic icon names: names in the in-use list must have
 * an icon other than the generic one, and unknown names must fall back to it.
 */
#include "DesignSystem/SymbolMap.h"

#include <gtest/gtest.h>

#include "DesignSystem/SymbolNamesInUse.h"

namespace qv {
namespace {

TEST(SymbolMap, EveryNameInUseHasAnIcon) {
    for (std::string_view symbol : test::kSymbolNamesInUse) {
        EXPECT_TRUE(SymbolMap::isMapped(symbol)) << symbol;
        std::string icon = SymbolMap::iconName(symbol);
        EXPECT_TRUE(icon.ends_with("-symbolic")) << icon;
        // Catches a name that is in the map but points at the generic icon, which isMapped alone
        // would let through.
        EXPECT_NE(icon, std::string(SymbolMap::genericIconName) + "-symbolic") << symbol;
    }
}

TEST(SymbolMap, UnknownNamesGetTheGenericIcon) {
    // Matching is exact: upper case, a trailing space or an extra suffix makes a name unknown.
    for (std::string_view symbol :
         {"", "no.such.symbol", "FOLDER", "folder ", "folder.fill.fill"}) {
        EXPECT_FALSE(SymbolMap::isMapped(symbol)) << symbol;
        EXPECT_EQ(SymbolMap::iconName(symbol), "qv-symbol-generic-symbolic");
    }
}

TEST(SymbolMap, KnownMappings) {
    EXPECT_EQ(SymbolMap::iconName("folder.badge.plus"), "folder-new-symbolic");
    EXPECT_EQ(SymbolMap::iconName("sparkles"), "qv-sparkles-symbolic");
    EXPECT_EQ(SymbolMap::iconName("chevron.down"), "go-down-symbolic");
    // The stock "help-faq" is a speech bubble that reads as a bin at help-button size.
    EXPECT_EQ(SymbolMap::iconName("questionmark"), "qv-questionmark-symbolic");
}

}  // namespace
}  // namespace qv
