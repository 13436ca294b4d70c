#include "Views/Chat/StarterTasksView.h"

#include <gtest/gtest.h>

#include "Services/Settings/SettingsStore.h"
#include "Views/Chat/ChatStage.h"

namespace qv {
namespace {

using test::ChatStage;

TEST(StarterTasksView, SizesFollowThePaneWidth) {
    ChatStage stage;
    StarterTasksView view(stage.chatController());
    struct Case {
        double width;
        int columns;
        bool wide;
    };
    const Case cases[] = {
        {619.5, 1, false}, {620, 2, false}, {720, 2, true}, {1100, 3, true}, {1360, 4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        view.setPaneWidth(c.width);
        EXPECT_EQ(view.columns(), c.columns);
        EXPECT_EQ(view.wide(), c.wide);
        EXPECT_EQ(view.showsBadges(), c.wide);
    }
}

TEST(StarterTasksView, CardsAreRankedForTheActiveSiteAndNamed) {
    ChatStage stage(false);
    StarterTasksView view(stage.chatController());
    view.setPaneWidth(900);
    EXPECT_FALSE(view.showsBadges());
    ASSERT_EQ(view.cards().size(), 13u);
    EXPECT_EQ(view.cards()[0]->task().title, "Core Web Vitals");
    for (SmartTaskCard* card : view.cards()) EXPECT_FALSE(card->recommended());

    SiteWorkspace site;
    site.name = "Shop";
    site.techStack = TechStack::Nextjs;
    site.deployment = DeploymentType::Vercel;
    stage.rig.settings->setWorkspaces({site});
    ASSERT_EQ(view.cards().size(), 13u);
    EXPECT_EQ(view.cards()[0]->task().title, "Instant Navigation");
    EXPECT_TRUE(view.cards()[3]->recommended());
    EXPECT_FALSE(view.cards()[4]->recommended());
    EXPECT_TRUE(view.showsBadges());

    std::string chosen;
    view.signalTaskChosen().connect([&](const AgentTemplate& task) { chosen = task.title; });
    test::click(*view.cards()[1]);
    EXPECT_EQ(chosen, "Core Web Vitals");
}

}  // namespace
}  // namespace qv
