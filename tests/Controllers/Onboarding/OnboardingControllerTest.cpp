/*
 * Steps an onboarding controller through its pages against a real settings store in a temporary
 * folder. advance() and back() move the page and fire signalPageChanged, while advance() on the
 * last page, or skip() on any page, marks onboarding as completed in the settings. The page
 * position lives in the controller alone, and only the completed flag reaches the store and its
 * file.
 */
#include "Controllers/Onboarding/OnboardingController.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Platform/Core/Json.h"
#include "Platform/Core/Keychain.h"
#include "Platform/Core/SecretStore.h"
#include "Services/Settings/SettingsStore.h"
#include "Support/TempDir.h"

namespace qv {
namespace {

// A settings store on its own temporary file, with secrets held in memory instead of the system's
// keyring. dir is declared first because settings builds its path from it, and it is destroyed
// last, after the rig has let go of the store.
struct OnboardingRig {
    test::TempDir dir;
    std::shared_ptr<SettingsStore> settings = std::make_shared<SettingsStore>(
        dir / "settings.json", std::make_shared<Keychain>(std::make_shared<MemorySecretStore>()));

    // Reads the settings back from disk, not from the store's memory. The flush comes first so
    // that a write still waiting can't leave the file behind the store.
    Json savedFile() const {
        settings->flush();
        std::ifstream in(dir / "settings.json");
        std::stringstream text;
        text << in.rdbuf();
        return Json::parse(text.str());
    }
};

}  // namespace

TEST(OnboardingControllerTest, StepsThroughThePagesAndFinishesOnTheLast) {
    OnboardingRig rig;
    OnboardingController onboarding({.settings = rig.settings});
    int changes = 0;
    onboarding.signalPageChanged().connect([&] { ++changes; });

    // One press and the state expected after it. The first row presses nothing and so checks the
    // starting page.
    struct Step {
        const char* press;  // "continue" or "back"
        int page;
        bool back;
        const char* mainButton;
        const char* title;
    } steps[] = {
        {"", 0, false, "Continue", "Welcome to Quorvane"},
        {"continue", 1, true, "Continue", "You approve everything"},
        {"continue", 2, true, "Continue", "Your AI, your choice"},
        {"back", 1, true, "Continue", "You approve everything"},
        {"continue", 2, true, "Continue", "Your AI, your choice"},
        {"continue", 3, true, "Get Started", "Made for your computer"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.press) + " to page " + std::to_string(s.page));
        if (std::string(s.press) == "continue") onboarding.advance();
        if (std::string(s.press) == "back") onboarding.back();
        EXPECT_EQ(onboarding.page(), s.page);
        EXPECT_EQ(onboarding.showsBack(), s.back);
        EXPECT_EQ(onboarding.mainButtonTitle(), s.mainButton);
        EXPECT_EQ(onboarding.currentPage().title, s.title);
        // Checked on the last page too: reaching it does not complete onboarding, only pressing
        // its button does.
        EXPECT_FALSE(rig.settings->hasCompletedOnboarding());
    }
    // Six rows but five moves, since the first row has no press: one signal for each page change.
    EXPECT_EQ(changes, 5);

    onboarding.advance();  // "Get Started"
    EXPECT_TRUE(rig.settings->hasCompletedOnboarding());
    // Finishing leaves the page where it is; there is no page 4 to step to.
    EXPECT_EQ(onboarding.page(), 3);
    EXPECT_EQ(rig.savedFile().value("hasCompletedOnboarding", false), true);
}

TEST(OnboardingControllerTest, SkipFinishesFromEveryPage) {
    for (int page = 0; page < static_cast<int>(kOnboardingPages.size()); ++page) {
        SCOPED_TRACE(page);
        // Completion stays in the settings, so each starting page needs a fresh rig; with a shared
        // one the ASSERT below would fail from the second round on.
        OnboardingRig rig;
        OnboardingController onboarding({.settings = rig.settings});
        // With four pages the largest value is 3, which lands on the last page without pressing
        // its button.
        for (int i = 0; i < page; ++i) onboarding.advance();
        ASSERT_FALSE(rig.settings->hasCompletedOnboarding());
        onboarding.skip();
        EXPECT_TRUE(rig.settings->hasCompletedOnboarding());
    }
}

TEST(OnboardingControllerTest, BackStopsAtTheFirstPageAndANewOneStartsThere) {
    OnboardingRig rig;
    {
        OnboardingController onboarding({.settings = rig.settings});
        onboarding.back();
        EXPECT_EQ(onboarding.page(), 0);
        onboarding.advance();
        onboarding.advance();
    }
    // The first controller was left on page 2 and destroyed. A new one on the same settings starts
    // at 0, so the position is not saved.
    OnboardingController again({.settings = rig.settings});
    EXPECT_EQ(again.page(), 0);
    EXPECT_FALSE(again.showsBack());
}

TEST(OnboardingControllerTest, PageCountComesFromThePages) {
    OnboardingRig rig;
    // Two pages instead of the built-in set: the button changes to "Get Started" at page 1, and
    // the second advance() finishes, so the last page follows from the list given.
    const OnboardingPage two[] = {{"a", "First", "one"}, {"b", "Second", "two"}};
    OnboardingController onboarding({.settings = rig.settings, .pages = two});
    EXPECT_EQ(onboarding.mainButtonTitle(), "Continue");
    onboarding.advance();
    EXPECT_EQ(onboarding.mainButtonTitle(), "Get Started");
    onboarding.advance();
    EXPECT_TRUE(rig.settings->hasCompletedOnboarding());
}

}  // namespace qv
