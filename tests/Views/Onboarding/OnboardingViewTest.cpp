#include "Views/Onboarding/OnboardingView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Platform/Core/Keychain.h"
#include "Platform/Core/SecretStore.h"
#include "Services/Settings/SettingsStore.h"
#include "Support/TempDir.h"
#include "Support/Ui/Owned.h"
#include "Views/ScreenStage.h"
#include "Views/Shared/Layout.h"

namespace qv {
namespace {

using test::ScreenStage;

struct OnboardingViewRig {
    test::TempDir dir;
    std::shared_ptr<SettingsStore> settings = std::make_shared<SettingsStore>(
        dir / "settings.json", std::make_shared<Keychain>(std::make_shared<MemorySecretStore>()));

    std::shared_ptr<OnboardingController> controller() const {
        return std::make_shared<OnboardingController>(settings);
    }
    bool completed() const { return settings->hasCompletedOnboarding(); }
};

// The page shown, read from the widgets: the visible page's index and the indicator's wide dot.
struct Shown {
    std::string page;
    int wideDot = -1;
};

Shown shown(OnboardingView& view) {
    Shown s;
    s.page = view.pageStack().get_visible_child_name();
    const auto& dots = view.indicatorDots();
    for (std::size_t i = 0; i < dots.size(); ++i) {
        if (dots[i]->get_width() == 22) s.wideDot = static_cast<int>(i);
    }
    return s;
}

}  // namespace

TEST(OnboardingViewTest, ButtonsAndIndicatorFollowThePage) {
    OnboardingViewRig rig;
    auto* view = layout::make<OnboardingView>(rig.controller());
    ScreenStage stage;
    // Without animations the indicator's widths settle at once.
    Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
    ASSERT_TRUE(stage.show(*view, 760, 620));
    ScreenStage::settle();

    struct Step {
        const char* press;
        const char* page;
        bool back;
        const char* main;
    } steps[] = {
        {"", "page0", false, "Continue"},    {"main", "page1", true, "Continue"},
        {"main", "page2", true, "Continue"}, {"back", "page1", true, "Continue"},
        {"main", "page2", true, "Continue"}, {"main", "page3", true, "Get Started"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.press) + " -> " + s.page);
        if (std::string(s.press) == "main") test::press(view->mainButton());
        if (std::string(s.press) == "back") test::press(view->backButton());
        // Layout runs on the frame clock, which a loaded machine delays past any fixed wait.
        test::spinUntil([&] {
            Shown w = shown(*view);
            return w.page == s.page && w.wideDot == s.page[4] - '0';
        });
        Shown now = shown(*view);
        EXPECT_EQ(now.page, s.page);
        EXPECT_EQ(now.wideDot, s.page[4] - '0');
        EXPECT_TRUE(view->skipButton().get_visible());
        EXPECT_EQ(view->backButton().get_visible(), s.back);
        EXPECT_EQ(view->mainButton().get_label(), s.main);
        EXPECT_FALSE(rig.completed());
    }
    Gtk::Settings::get_default()->property_gtk_enable_animations() = true;
}

TEST(OnboardingViewTest, ReturnPressesTheMainButton) {
    OnboardingViewRig rig;
    auto* view = layout::make<OnboardingView>(rig.controller());
    ScreenStage stage;
    ASSERT_TRUE(stage.show(*view, 760, 620));
    ScreenStage::settle();
    EXPECT_EQ(stage.window().get_default_widget(), &view->mainButton());
    // The focus widget, whether or not the window is active: tests share one display.
    EXPECT_EQ(stage.window().get_focus(), &view->mainButton());

    for (int page = 0; page < 3; ++page) test::press(view->mainButton());
    ASSERT_EQ(view->mainButton().get_label(), "Get Started");
    // What Return does in the window: the default widget's action.
    gtk_widget_activate_default(GTK_WIDGET(view->gobj()));
    EXPECT_TRUE(test::spinUntil([&] { return rig.completed(); }));
}

TEST(OnboardingViewTest, SkipCompletesFromEveryPage) {
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        OnboardingViewRig rig;
        test::Owned view(layout::make<OnboardingView>(rig.controller()));
        for (int i = 0; i < page; ++i) test::press(view->mainButton());
        test::press(view->skipButton());
        EXPECT_TRUE(rig.completed());
    }
}

TEST(OnboardingViewTest, ANewViewStartsOnTheFirstPage) {
    OnboardingViewRig rig;
    {
        test::Owned first(layout::make<OnboardingView>(rig.controller()));
        test::press(first->mainButton());
        test::press(first->mainButton());
    }
    test::Owned again(layout::make<OnboardingView>(rig.controller()));
    EXPECT_EQ(again->pageStack().get_visible_child_name(), "page0");
    EXPECT_FALSE(again->backButton().get_visible());
    EXPECT_EQ(again->mainButton().get_label(), "Continue");
}

}  // namespace qv
