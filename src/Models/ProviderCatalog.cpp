/*
 * Holds the fixed provider data in three groups: the catalogue rows, the base URLs and the routing
 * orders. The same id strings tie them together, so a renamed id has to change in each table that
 * holds it. A caller can take an id from preferenceList and pass it to info for the row and to
 * endpoint for the URL. The tables are constant once built, and look-ups scan them from the top.
 */
#include "Models/ProviderCatalog.h"

#include <utility>

namespace qv {

namespace provider_registry {

// Each row fills ProviderInfo by position: id, display name, icon, key label, key source URL,
// models, default model, vision support. Reordering the struct's string fields would still compile
// but put the texts in the wrong places. Where a row lists models, its default is one of them;
// "custom" lists none and has an empty default.
const std::vector<ProviderInfo>& catalog() {
    // Built on first use; C++ makes the initialisation thread-safe.
    static const std::vector<ProviderInfo> rows = {
        {"openai",
         "OpenAI",
         "circle.hexagongrid.fill",
         "OpenAI API Key",
         "https://platform.openai.com/api-keys",
         {"gpt-4o", "gpt-4o-mini", "o3-mini"},
         "gpt-4o",
         true},
        {"anthropic",
         "Claude",
         "sparkle",
         "Anthropic API Key",
         "https://console.anthropic.com/settings/keys",
         {"claude-sonnet-4-5", "claude-opus-4-1", "claude-3-7-sonnet-latest"},
         "claude-sonnet-4-5",
         true},
        {"gemini",
         "Gemini",
         "star.fill",
         "Gemini API Key",
         "https://aistudio.google.com/app/apikey",
         {"gemini-2.5-pro", "gemini-2.5-flash", "gemini-2.0-flash"},
         "gemini-2.5-pro",
         true},
        {"deepseek",
         "DeepSeek",
         "fish.fill",
         "DeepSeek API Key",
         "https://platform.deepseek.com/api_keys",
         {"deepseek-v4-pro", "deepseek-v4-flash"},
         "deepseek-v4-flash",
         false},
        {"alibaba-token",
         "Alibaba Token Plan",
         "cloud.fill",
         "Token Plan API Key (sk-sp-\u2026)",
         "https://modelstudio.console.alibabacloud.com/",
         {"qwen3.8-max-preview", "qwen3.7-max", "qwen3.7-plus", "qwen3.6-flash", "glm-5.2",
          "deepseek-v4-pro"},
         "qwen3.7-plus",
         true},
        {"opencode-go",
         "OpenCode Go",
         "paperplane.fill",
         "OpenCode Go API Key",
         "https://opencode.ai/auth",
         {"minimax-m3",    "minimax-m2.7",    "minimax-m2.5",
          "kimi-k3",       "kimi-k2.7-code",  "kimi-k2.6",
          "kimi-k2.5",     "glm-5.2",         "glm-5.1",
          "glm-5",         "deepseek-v4-pro", "deepseek-v4-flash",
          "qwen3.7-max",   "qwen3.7-plus",    "qwen3.6-plus",
          "qwen3.5-plus",  "mimo-v2-pro",     "mimo-v2-omni",
          "mimo-v2.5-pro", "mimo-v2.5",       "hy3",
          "hy3-preview",   "grok-4.5"},
         "kimi-k2.7-code",
         false},
        {"opencode-zen",
         "OpenCode Zen",
         "sparkles",
         "OpenCode Zen API Key",
         "https://opencode.ai/auth",
         {"kimi-k2.7-code", "kimi-k2.6", "kimi-k2.5", "deepseek-v4-pro", "deepseek-v4-flash",
          "minimax-m3", "minimax-m2.7", "minimax-m2.5", "glm-5.2", "glm-5.1", "glm-5", "grok-4.5",
          "grok-build-0.1", "big-pickle", "mimo-v2.5-free", "north-mini-code-free",
          "nemotron-3-ultra-free", "deepseek-v4-flash-free"},
         "kimi-k2.7-code",
         false},
        {"grok",
         "Grok",
         "bolt.fill",
         "xAI API Key",
         "https://console.x.ai",
         {"grok-3", "grok-2-latest"},
         "grok-3",
         true},
        {"mistral",
         "Mistral",
         "wind",
         "Mistral API Key",
         "https://console.mistral.ai/api-keys",
         {"mistral-large-latest", "mistral-small-latest"},
         "mistral-large-latest",
         true},
        {"copilot",
         "GitHub Copilot",
         "github",
         "Copilot Token",
         "https://github.com/settings/tokens",
         {"gpt-4o", "claude-sonnet-4", "o3-mini"},
         "gpt-4o",
         true},
        {"ondevice", "On-Device", "cpu", "", "", {"System Model"}, "System Model", false},
        {"custom", "Custom (OpenAI-compatible)", "terminal.fill", "API Key", "", {}, "", true},
    };
    // The rows are static, so callers may keep this reference without copying.
    return rows;
}

// Only an empty name gets the default; a name of blanks is passed on as typed. The result owns its
// text and does not depend on the argument staying alive.
std::string customEndpointModel(std::string_view customModel) {
    return customModel.empty() ? std::string("gpt-4o") : std::string(customModel);
}

// Returns a copy of the whole row, its model list included, so a caller may change it without
// touching the catalogue. An unknown id gives nothing.
std::optional<ProviderInfo> info(std::string_view id) {
    for (const ProviderInfo& row : catalog()) {
        // Ids are distinct in the catalogue, so the first match is the only one.
        if (row.id == id) return row;
    }
    return std::nullopt;
}

// The catalogue ids "anthropic", "gemini", "ondevice" and "custom" have no entry here and give the
// same empty view as an unknown id, so an empty answer does not mean that the provider is missing
// from the catalogue.
std::string_view endpoint(std::string_view id) {
    // The views point at string literals, so a returned URL stays valid after the call. None of
    // the URLs ends in a slash; a path joined to one must bring its own.
    static constexpr std::pair<std::string_view, std::string_view> kEndpoints[] = {
        {"openai", "https://api.openai.com/v1"},
        {"deepseek", "https://api.deepseek.com/v1"},
        {"alibaba-token", "https://token-plan.ap-southeast-1.maas.aliyuncs.com/compatible-mode/v1"},
        {"opencode-go", "https://opencode.ai/zen/go/v1"},
        {"opencode-zen", "https://opencode.ai/zen/v1"},
        {"grok", "https://api.x.ai/v1"},
        {"mistral", "https://api.mistral.ai/v1"},
        {"copilot", "https://api.githubcopilot.com"},
    };
    for (const auto& [key, url] : kEndpoints) {
        if (key == id) return url;
    }
    return {};
}

// The lists are static and returned by reference. They are not full permutations of the catalogue:
// "grok" stands only in the quality list, "mistral" only in the budget list, and "ondevice" and
// "custom" in none, so these lists never suggest those two.
const std::vector<std::string>& preferenceList(RoutingStrategy strategy) {
    static const std::vector<std::string> budget = {"opencode-go", "deepseek", "gemini",
                                                    "openai",      "copilot",  "mistral"};
    static const std::vector<std::string> quality = {
        "anthropic", "openai", "opencode-zen", "alibaba-token", "copilot", "gemini", "grok"};
    static const std::vector<std::string> code = {"opencode-zen", "opencode-go", "alibaba-token",
                                                  "copilot",      "anthropic",   "openai",
                                                  "gemini",       "deepseek"};
    // With no default label, a compiler can warn when a new strategy has no list.
    switch (strategy) {
        case RoutingStrategy::Budget:
            return budget;
        case RoutingStrategy::Quality:
            return quality;
        case RoutingStrategy::Code:
            return code;
    }
    // A value outside the enum gets the code list, since a reference has to refer to some list.
    return code;
}

}  // namespace provider_registry

}  // namespace qv
