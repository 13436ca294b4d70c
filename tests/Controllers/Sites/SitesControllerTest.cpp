#include "Controllers/Sites/SitesController.h"

#include <gtest/gtest.h>

#include "Controllers/Shell/RootController.h"
#include "Controllers/Shell/ShellTestKit.h"
#include "Controllers/Sites/AddSiteController.h"
#include "Controllers/Sites/DeploymentController.h"
#include "Controllers/Sites/MemoryController.h"
#include "Engine/EngineTestKit.h"
#include "Services/Settings/SettingsStoreOperations.h"

namespace qv {
namespace {

SiteWorkspace siteNamed(const std::string& name) {
    SiteWorkspace site;
    site.name = name;
    site.gitOwner = "octo";
    site.gitRepo = name;
    return site;
}

// The sites screen's controller over a world of two sites, with the window's navigation and
// new-chat question coming from a root controller as under the real window.
struct SitesWorld {
    test::ShellWorld world;
    SiteWorkspace first = siteNamed("first");
    SiteWorkspace second = siteNamed("second");
    std::shared_ptr<RootController> root;
    std::shared_ptr<SitesController> sites;

    SitesWorld() {
        world.settings->setWorkspaces({first, second});
        root = std::make_shared<RootController>(world.root());
        sites = std::make_shared<SitesController>(world.sitesDependencies(root->hooks()));
    }
};

// Every way a site becomes the active one, from the sites screen and from the top bar's
// project popover, makes the same single change; only "Preview" also moves the window.
TEST(SitesControllerTest, EveryUiPathSwitchesTheActiveSiteTheSameWay) {
    struct Case {
        const char* path;
        std::function<void(SitesWorld&, const SiteWorkspace&)> choose;
        Destination shown;
    };
    const Case cases[] = {
        {"card: set active", [](SitesWorld& w, const auto& s) { w.sites->setActive(s); },
         Destination::History},
        {"card: open agent", [](SitesWorld& w, const auto& s) { w.sites->openAgent(s); },
         Destination::History},
        {"card: preview", [](SitesWorld& w, const auto& s) { w.sites->openPreview(s); },
         Destination::Preview},
        {"project popover", [](SitesWorld& w, const auto& s) { w.root->bar().switchSite(s.id); },
         Destination::History},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SitesWorld w;
        w.root->setDestination(Destination::History);
        int activeChanges = 0;
        auto watch = w.sites->signalActiveChanged().connect([&] { ++activeChanges; });
        c.choose(w, w.second);
        EXPECT_EQ(w.world.settings->activeWorkspaceID(), w.second.id);
        EXPECT_EQ(w.sites->activeSite()->id, w.second.id);
        EXPECT_EQ(w.root->bar().activeSiteID(), w.second.id);
        EXPECT_EQ(activeChanges, 1);
        EXPECT_EQ(w.root->shownDestination(), c.shown);
        watch.disconnect();
    }
}

TEST(SitesControllerTest, OpeningTheAgentForASiteAsksFirstWhenChangesAreStaged) {
    SitesWorld w;
    AgentEngineTestPeer::setPendingChanges(*w.world.engine, {PendingChange{}});
    std::vector<RootController::DiscardQuestion> asked;
    auto asking = w.root->signalConfirmNewChat().connect(
        [&](const RootController::DiscardQuestion& q) { asked.push_back(q); });
    w.sites->openAgent(w.second);
    // The site switches at once; the chat is new only once the user agrees.
    EXPECT_EQ(w.world.settings->activeWorkspaceID(), w.second.id);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(w.world.engine->pendingChanges().size(), 1u);
    asked[0].start();
    EXPECT_TRUE(w.world.engine->pendingChanges().empty());
    asking.disconnect();
}

TEST(SitesControllerTest, RemovingTheActiveSiteHandsActivityToTheFirstLeft) {
    SitesWorld w;
    w.sites->setActive(w.second);
    int listChanges = 0;
    auto watch = w.sites->signalSitesChanged().connect([&] { ++listChanges; });
    w.sites->remove(w.second);
    EXPECT_EQ(listChanges, 1);
    ASSERT_EQ(w.sites->sites().size(), 1u);
    EXPECT_EQ(w.sites->activeSite()->id, w.first.id);
    watch.disconnect();
}

TEST(SitesControllerTest, AnAddSiteRequestReachesTheScreenOnceWhicheverWayItCame) {
    SitesWorld w;
    // Chosen elsewhere: the screen built during the switch takes the flag, once.
    std::vector<bool> taken;
    auto building = w.root->signalDestinationChanged().connect([&] {
        auto screen = std::make_shared<SitesController>(w.world.sitesDependencies(w.root->hooks()));
        taken.push_back(screen->takePendingAddSite());
        taken.push_back(screen->takePendingAddSite());
    });
    w.root->addSite();
    EXPECT_EQ(taken, (std::vector<bool>{true, false}));
    building.disconnect();
    EXPECT_FALSE(w.sites->takePendingAddSite());

    // Chosen while the screen shows: its request signal fires.
    int requests = 0;
    auto watch = w.sites->signalAddSiteRequested().connect([&] { ++requests; });
    w.root->addSite();
    EXPECT_EQ(requests, 1);
    watch.disconnect();
}

TEST(SitesControllerTest, SheetControllersAreMadeForTheSiteAsShown) {
    SitesWorld w;
    EXPECT_EQ(w.sites->deploymentFor(w.second)->site().id, w.second.id);
    EXPECT_TRUE(w.sites->addSite() != nullptr);

    auto memory = w.sites->memoryFor(w.second);
    EXPECT_EQ(memory->site().id, w.second.id);
    // A sync renamed the site while the sheet was open: only the memory is written.
    auto renamed = w.world.settings->workspaces();
    renamed[1].name = "renamed";
    w.world.settings->setWorkspaces(renamed);
    EXPECT_TRUE(memory->save("Never touch /legal"));
    EXPECT_EQ(w.world.settings->workspaces()[1].memory, "Never touch /legal");
    EXPECT_EQ(w.world.settings->workspaces()[1].name, "renamed");

    // A site gone since changes nothing.
    w.sites->remove(w.second);
    EXPECT_FALSE(memory->save("late"));
    EXPECT_EQ(w.world.settings->workspaces().size(), 1u);
    EXPECT_EQ(w.world.settings->workspaces()[0].memory, "");
}

}  // namespace
}  // namespace qv
