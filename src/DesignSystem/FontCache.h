#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "DesignSystem/FontChoice.h"

namespace qv {

// Fonts of a family by size and weight, made once and kept for the life of the process; views ask
// for the app font on every redraw, so a repeated request is one map lookup under the lock.
// Safe from any thread: the font is made outside the lock, so two threads missing on one key may
// both make it; the later store wins and both get a usable font.
template <class Font>
class FontCache {
public:
    using Pointer = std::shared_ptr<const Font>;

    // `make(family, size, weight)` makes the font, or gives null when it cannot; nothing is stored
    // then, so the next request tries again. A repeated request returns the same object.
    template <class Make>
    Pointer font(std::string_view family, double size, FontWeight weight, Make&& make) {
        std::string key = FontChoice::cacheKey(family, size, weight);
        {
            std::lock_guard lock(mutex_);
            if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
        }
        Pointer made = make(family, size, weight);
        if (!made) return nullptr;
        std::lock_guard lock(mutex_);
        fonts_[std::move(key)] = made;
        return made;
    }

    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return fonts_.size();
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Pointer> fonts_;
};

}  // namespace qv
