#pragma once

#include <pangomm/fontdescription.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "DesignSystem/FontChoice.h"

namespace qv {

// Fonts of the app family by size and weight, made once and kept for the life of the process.
// Safe from any thread: the map is read and written under a lock, and a font is made outside it,
// so two threads missing on one key may both make it; the later store wins.
class FontCache {
public:
    // The font, or null when the family is not installed (nothing is stored then, so the next
    // request tries again). A repeated request returns the same object.
    std::shared_ptr<const Pango::FontDescription> font(std::string_view family, double size,
                                                       FontWeight weight);
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<const Pango::FontDescription>> fonts_;
};

}  // namespace qv
