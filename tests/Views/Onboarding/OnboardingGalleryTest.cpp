/*
 * Renders the onboarding view once for each of its four pages, at two window sizes, on settings
 * kept in a temporary folder, and checks that each page yields four files.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Platform/Core/Keychain.h"
#include "Platform/Core/SecretStore.h"
#include "Services/Settings/SettingsStore.h"
#include "Support/TempDir.h"
#include "Support/Ui/Gallery.h"
#include "Views/Onboarding/OnboardingView.h"
#include "Views/Shared/Layout.h"

namespace qv {

TEST(OnboardingGallery, EveryPage) {
    test::TempDir dir;
    auto settings = std::make_shared<SettingsStore>(
        dir / "settings.json", std::make_shared<Keychain>(std::make_shared<MemorySecretStore>()));
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        // The lambda builds a new view and controller and advances it page times, so page 0 is
        // drawn as it opens. File names count from one: page 0 goes to onboarding-page1.
        auto files = test::renderGallery(
            "onboarding-page" + std::to_string(page + 1),
            [&] {
                auto* view = layout::make<OnboardingView>(std::make_shared<OnboardingController>(
                    OnboardingController::Dependencies{.settings = settings}));
                // Off screen the pages switch at once, without a
                // transition to wait for.
                for (int i = 0; i < page; ++i) view->controller().advance();
                return view;
            },
            {{760, 620}, {1440, 900}});
        EXPECT_EQ(files.size(), 4u);
    }
}

}  // namespace qv
