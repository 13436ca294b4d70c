/*
 * Looks a font up by a key made from family, size and weight, and on a miss checks Pango's default
 * font map for the family before building a description.
 */
#include "DesignSystem/Components/FontCache.h"

#include <pango/pangocairo.h>

namespace qv {

std::shared_ptr<const Pango::FontDescription> FontCache::font(std::string_view family, double size,
                                                              FontWeight weight) {
    std::string key = FontChoice::cacheKey(family, size, weight);
    {
        std::lock_guard lock(mutex_);
        if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    }
    // Pango needs a null-terminated name, which a string_view does not promise.
    std::string familyName(family);
    if (!pango_font_map_get_family(pango_cairo_font_map_get_default(), familyName.c_str())) {
        return nullptr;
    }
    auto description = std::make_shared<Pango::FontDescription>();
    description->set_family(familyName);
    description->set_weight(static_cast<Pango::Weight>(FontChoice::numericWeight(weight)));
    // Sizes are in points, which are logical pixels on this platform.
    description->set_absolute_size(size * PANGO_SCALE);
    // Filled in while still mutable, then shared only as const, because each later caller gets
    // this same object.
    std::shared_ptr<const Pango::FontDescription> made = std::move(description);
    std::lock_guard lock(mutex_);
    fonts_[key] = made;
    return made;
}

std::size_t FontCache::size() const {
    std::lock_guard lock(mutex_);
    return fonts_.size();
}

}  // namespace qv
