#pragma once

#include <sigc++/signal.h>

#include <array>
#include <memory>
#include <span>
#include <string_view>

namespace qv {

class SettingsStore;

// One page of the introduction: a symbol over a title and a short text.
struct OnboardingPage {
    std::string_view icon;
    std::string_view title;
    std::string_view body;
};

inline constexpr std::array<OnboardingPage, 4> kOnboardingPages{{
    {"square.grid.2x2.fill", "Welcome to Quorvane",
     "Edit your websites with plain English. Connect a GitHub repo, describe a change, and let the "
     "agent build it."},
    {"checkmark.shield.fill", "You approve everything",
     "The agent stages each edit as a color-coded diff with a security scan. Nothing commits until "
     "you say so."},
    {"cpu.fill", "Your AI, your choice",
     "Use OpenAI, Claude, Gemini, DeepSeek, Grok, Mistral, Copilot, or any OpenAI-compatible "
     "endpoint. Keys stay in the system keyring."},
    {"chevron.left.forwardslash.chevron.right", "Made for your computer",
     "Open any site in VSCode, preview it live, and browse history \u2014 all in a calm, native "
     "desktop interface."},
}};

// Steps through the introduction one page at a time. Finishing or skipping it is the only thing
// it stores: the settings flag that it has been seen, after which the window shows the shell.
// Main thread only.
class OnboardingController {
public:
    struct Dependencies {
        // Where finishing the introduction is stored.
        std::shared_ptr<SettingsStore> settings;
        std::span<const OnboardingPage> pages = kOnboardingPages;
    };

    explicit OnboardingController(Dependencies dependencies);

    std::span<const OnboardingPage> pages() const { return pages_; }
    // Index of the page shown, from 0.
    int page() const { return page_; }
    const OnboardingPage& currentPage() const { return pages_[page_]; }
    bool showsBack() const { return page_ > 0; }
    bool isLastPage() const { return page_ + 1 >= static_cast<int>(pages_.size()); }
    // "Get Started" on the last page, else "Continue".
    std::string_view mainButtonTitle() const;

    // The main button: the next page, or on the last page the end of the introduction.
    void advance();
    void back();
    // Ends the introduction from any page.
    void skip();

    // The page index changed.
    sigc::signal<void()>& signalPageChanged() { return pageChanged_; }

private:
    void complete();

    std::shared_ptr<SettingsStore> settings_;
    std::span<const OnboardingPage> pages_;
    int page_ = 0;
    sigc::signal<void()> pageChanged_;
};

}  // namespace qv
