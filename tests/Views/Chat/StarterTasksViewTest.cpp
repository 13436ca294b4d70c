/*
 * Checks the grid of starter task cards: how many columns a pane width gives, how the cards are
 * ranked and marked for the active site, and where they land once laid out. The first two tests
 * only set a pane width and read the view's state back, so they need no window. The last one shows
 * the view in the stage's window and measures the cards.
 */
#include "Views/Chat/StarterTasksView.h"

#include <gtest/gtest.h>

#include "Services/Settings/SettingsStore.h"
#include "Views/Chat/ChatStage.h"

namespace qv {
namespace {

using test::ChatStage;

// Each width sits on a limit: 619.5 still gives one column and 620 gives two, while the wide
// layout starts later, at 720. So 620 to 720 is a range with two columns but no badges.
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
    // At 900 the pane is wide enough for badges, so here it is the missing site that hides them.
    EXPECT_FALSE(view.showsBadges());
    ASSERT_EQ(view.cards().size(), 13u);
    EXPECT_EQ(view.cards()[0]->task().title, "Core Web Vitals");
    for (SmartTaskCard* card : view.cards()) EXPECT_FALSE(card->recommended());

    SiteWorkspace site;
    site.name = "Shop";
    site.techStack = TechStack::Nextjs;
    site.deployment = DeploymentType::Vercel;
    // The view ranks its cards anew within this call, as no main loop runs before the checks.
    // Cards are therefore read again by index: "Core Web Vitals" moves from 0 to 1.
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

// The cards fill the columns in order, each as wide and as high as the others, and each is the
// control keys and screen readers reach: no cell around it.
TEST(StarterTasksView, CardsFillTheColumnsInOrderAtOneSize) {
    ChatStage stage(false);
    StarterTasksView view(stage.chatController());
    for (int width : {900, 1150}) {
        SCOPED_TRACE(width);
        view.setPaneWidth(width);
        stage.show(view, width, 900);
        const int columns = view.columns();
        const std::vector<SmartTaskCard*>& cards = view.cards();
        ASSERT_EQ(cards.size(), 13u);
        const graphene_rect_t first = test::boundsIn(*cards[0], view);
        // Cards that were never laid out would all measure 0 and pass the size comparisons below.
        ASSERT_GT(first.size.width, 0);
        for (std::size_t i = 0; i < cards.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(cards[i]->get_parent(), cards[0]->get_parent());
            EXPECT_TRUE(cards[i]->get_focusable());
            const graphene_rect_t at = test::boundsIn(*cards[i], view);
            // A pixel left over by the division goes to the first columns.
            EXPECT_NEAR(at.size.width, first.size.width, 1);
            EXPECT_FLOAT_EQ(at.size.height, first.size.height);
            // The index rounded down to a multiple of the columns is the first card of the row:
            // with 3 columns, card 7 is compared with card 6.
            const graphene_rect_t rowStart = test::boundsIn(*cards[i - i % columns], view);
            EXPECT_FLOAT_EQ(at.origin.y, rowStart.origin.y);
            if (i % columns != 0) {
                const graphene_rect_t before = test::boundsIn(*cards[i - 1], view);
                EXPECT_GT(at.origin.x, before.origin.x + before.size.width);
            } else if (i > 0) {
                const graphene_rect_t above = test::boundsIn(*cards[i - columns], view);
                EXPECT_GT(at.origin.y, above.origin.y + above.size.height);
            }
        }
        // The window must let go of the view before the next width shows it again, and before the
        // view is destroyed, which happens ahead of the stage.
        stage.window.unset_child();
    }
}

}  // namespace
}  // namespace qv
