#pragma once

#include <span>
#include <string>
#include <string_view>

namespace qv {

// Symbol names as the views use them ("folder.badge.plus", "sparkles") mapped onto icon names of
// the icon theme, or of the symbolic icons we bundle ourselves (prefixed "qv-").
struct SymbolMap {
    SymbolMap() = delete;

    struct Entry {
        std::string_view symbol;
        std::string_view iconName;  // without the "-symbolic" suffix
    };

    // Shown for a name without a mapping.
    static constexpr std::string_view genericIconName = "qv-symbol-generic";
    static constexpr std::string_view genericSymbolicIconName = "qv-symbol-generic-symbolic";

    // The themed icon name, "-symbolic" included; the generic icon for an unknown symbol.
    static std::string iconName(std::string_view symbol);
    static bool isMapped(std::string_view symbol);
    // Sorted by symbol.
    static std::span<const Entry> entries();
};

static_assert(SymbolMap::genericSymbolicIconName.starts_with(SymbolMap::genericIconName) &&
              SymbolMap::genericSymbolicIconName.ends_with("-symbolic"));

}  // namespace qv
