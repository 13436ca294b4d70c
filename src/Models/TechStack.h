#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace qv {

// A site's technology; the raw value is also the text shown for it.
enum class TechStack {
    VanillaHTML,
    Hugo,
    Jekyll,
    Nextjs,
    Astro,
    Sveltekit,
    Eleventy,
    Custom,
};

// Every case in the order used for choosing.
inline constexpr std::array kAllTechStacks{
    TechStack::VanillaHTML, TechStack::Hugo,      TechStack::Jekyll,   TechStack::Nextjs,
    TechStack::Astro,       TechStack::Sveltekit, TechStack::Eleventy, TechStack::Custom,
};

std::string_view rawValue(TechStack value);

// Matches the raw value exactly, case included.
std::optional<TechStack> techStackFromRawValue(std::string_view text);

}  // namespace qv
