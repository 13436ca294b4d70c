/*
 * Exercises the object through which the top bar reads and changes the settings and the engine.
 * One test gives it no stores and expects empty values and harmless writes; the other gives it
 * real ones from ShellWorld and checks that a change made on either side is visible on the other.
 */
#include "Controllers/Shell/TopBarState.h"

#include <gtest/gtest.h>

#include "Controllers/Shell/ShellTestKit.h"
#include "Engine/EngineTestKit.h"

namespace qv {
namespace {

TEST(TopBarStateTest, WithoutStoresEveryReadHasItsEmptyValue) {
    TopBarState bar({});
    EXPECT_TRUE(bar.sites().empty());
    EXPECT_EQ(bar.activeSiteID(), std::nullopt);
    EXPECT_TRUE(bar.readySiteIDs().empty());
    EXPECT_EQ(bar.agentState(), AgentState::Idle);
    EXPECT_EQ(bar.stagedCount(), 0u);
    EXPECT_EQ(bar.runError(), std::nullopt);
    EXPECT_TRUE(bar.liveToolEvents().empty());
    EXPECT_TRUE(bar.pairedProviders().empty());
    EXPECT_TRUE(bar.modelRows().empty());
    EXPECT_EQ(bar.model(), "");
    // A popover with nothing to show from does not open; the menus always do.
    for (TopBarPopoverKind kind :
         {TopBarPopoverKind::Project, TopBarPopoverKind::Model, TopBarPopoverKind::Status}) {
        EXPECT_FALSE(bar.offers(kind)) << static_cast<int>(kind);
    }
    EXPECT_TRUE(bar.offers(TopBarPopoverKind::Navigation));
    EXPECT_TRUE(bar.offers(TopBarPopoverKind::Overflow));
    // Nothing to write to: the calls change nothing and do not fail.
    bar.switchSite(Uuid::generate());
    bar.chooseModel("m");
}

TEST(TopBarStateTest, ReadsAndChangesTheStoresItIsGiven) {
    test::ShellWorld world;
    // The third dependency stays null; the reads and writes below do not need it.
    TopBarState bar({world.settings, world.engine, nullptr});
    SiteWorkspace first;
    first.name = "First";
    SiteWorkspace second;
    second.name = "Second";
    int sites = 0;
    // The slot refers to a local counter, so it is disconnected at the end of the test, while the
    // counter still exists.
    auto watch = bar.signalSitesChanged().connect([&sites] { ++sites; });
    world.settings->setWorkspaces({first, second});
    bar.switchSite(second.id);
    EXPECT_EQ(world.settings->activeWorkspaceID(), second.id);
    EXPECT_EQ(bar.activeSiteID(), second.id);
    EXPECT_EQ(bar.sites().size(), 2u);
    // Setting the list and switching the site must both be announced; further signals are allowed.
    EXPECT_GE(sites, 2);
    bar.chooseModel("m");
    EXPECT_EQ(world.settings->model(), "m");
    EXPECT_EQ(bar.model(), "m");
    // Stages a change directly through the test peer, without running the agent.
    AgentEngineTestPeer::setPendingChanges(*world.engine, {PendingChange{}});
    EXPECT_EQ(bar.stagedCount(), 1u);
    watch.disconnect();
}

}  // namespace
}  // namespace qv
