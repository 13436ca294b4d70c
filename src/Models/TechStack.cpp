/*
 * Converts between a site technology and its text; the reverse lookup scans kAllTechStacks through
 * rawValue(), so a new enumerator needs both a case and an array entry.
 */
#include "Models/TechStack.h"

namespace qv {

std::string_view rawValue(TechStack value) {
    switch (value) {
        case TechStack::VanillaHTML:
            return "Vanilla HTML/JS";
        case TechStack::Hugo:
            return "Hugo";
        case TechStack::Jekyll:
            return "Jekyll";
        case TechStack::Nextjs:
            return "Next.js";
        case TechStack::Astro:
            return "Astro";
        case TechStack::Sveltekit:
            return "SvelteKit";
        case TechStack::Eleventy:
            return "Eleventy";
        case TechStack::Custom:
            return "Custom";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return {};
}

std::optional<TechStack> techStackFromRawValue(std::string_view text) {
    for (TechStack value : kAllTechStacks) {
        if (rawValue(value) == text) {
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace qv
