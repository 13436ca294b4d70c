#pragma once

#include <optional>
#include <string_view>

namespace qv {

// The provider logos the application can draw. Raw values are the case names.
enum class BrandMarkID { Openai, Anthropic, Gemini, Deepseek, Mistral, Copilot, Xai };

inline constexpr BrandMarkID kAllBrandMarks[] = {
    BrandMarkID::Openai,  BrandMarkID::Anthropic, BrandMarkID::Gemini, BrandMarkID::Deepseek,
    BrandMarkID::Mistral, BrandMarkID::Copilot,   BrandMarkID::Xai};

std::string_view rawValue(BrandMarkID id);
std::optional<BrandMarkID> brandMarkIDFromRawValue(std::string_view text);
// Maps a provider registry id to its mark; exact and case-sensitive ("grok" draws the xai mark).
// Providers without a published logo get none and show a symbol instead.
std::optional<BrandMarkID> brandMarkIDFrom(std::string_view providerID);

}  // namespace qv
