/*
 * Drives a PreviewController over the real stores and the page double of a PreviewRig. A test
 * changes a preference, the page or the settings, calls the controller, then checks its state, the
 * property changes it signalled and the destinations the rig recorded. Holds and audits end some
 * time after the call that starts them, so those tests wait with spinUntil before they check the
 * outcome.
 */
#include "Controllers/Preview/PreviewController.h"

#include <gtest/gtest.h>

#include "Controllers/Preview/AuditController.h"
#include "Controllers/Preview/InspectorController.h"
#include "Controllers/Preview/PreviewRig.h"
#include "Services/Inspection/SiteAuditor.h"
#include "Support/RunUntilDone.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::spinFor;
using test::spinUntil;

class PreviewControllerTest : public testing::Test {
protected:
    // The slot is connected after creation, so whatever is signalled while the controller is being
    // built is not counted. The hold is how long further reloads are refused after one.
    std::shared_ptr<PreviewController> make(std::chrono::milliseconds hold = 150ms) {
        auto controller = PreviewController::create(rig.dependencies(), hold);
        controller->signalChanged().connect(
            [this](PreviewController::Property p) { changes.push_back(p); });
        return controller;
    }
    // Counting announcements catches a change signalled twice, which reading the controller's
    // state would not show.
    int count(PreviewController::Property p) const {
        return static_cast<int>(std::count(changes.begin(), changes.end(), p));
    }

    test::PreviewRig rig;
    // Filled only by controllers from make(); those a test creates directly are not recorded here.
    std::vector<PreviewController::Property> changes;
};

TEST_F(PreviewControllerTest, PresetComesFromThePreferenceAndIsRememberedWhenChosen) {
    rig.preferences->setString("preview.device", "Tablet");
    auto controller = make();
    EXPECT_EQ(controller->device(), PreviewDevice::Desktop) << "until the screen shows";
    // The preference was stored before the controller existed, yet creation leaves the preset at
    // Desktop; this call is what applies it.
    controller->restoreDevice();
    EXPECT_EQ(controller->device(), PreviewDevice::Tablet);

    // An unknown value opens on Desktop and is left alone until a preset is chosen.
    rig.preferences->setString("preview.device", "junk");
    auto other = PreviewController::create(rig.dependencies());
    other->restoreDevice();
    EXPECT_EQ(other->device(), PreviewDevice::Desktop);
    EXPECT_EQ(rig.preferences->string("preview.device"), "junk");
    other->setDevice(PreviewDevice::Mobile);
    EXPECT_EQ(rig.preferences->string("preview.device"), "Mobile");
    // Desktop is written too although it is the default; otherwise the stored "Mobile" would come
    // back at the next restore.
    other->setDevice(PreviewDevice::Desktop);
    EXPECT_EQ(rig.preferences->string("preview.device"), "Desktop");
}

TEST_F(PreviewControllerTest, ReloadsCloserThanTheHoldReloadOnce) {
    auto controller = make();
    // The token changes with each accepted reload, so comparing tokens tells whether a call
    // reloaded or was refused.
    const Uuid first = controller->reloadToken();
    controller->reload();
    const Uuid second = controller->reloadToken();
    EXPECT_NE(second, first);
    EXPECT_TRUE(controller->isReloading());
    EXPECT_FALSE(controller->canReload());
    controller->reload();
    EXPECT_EQ(controller->reloadToken(), second) << "ignored while the hold runs";
    EXPECT_EQ(count(PreviewController::Property::ReloadToken), 1);

    // The hold ends by itself. The limit is far above its 150 ms so that a slow machine does not
    // fail the test.
    ASSERT_TRUE(spinUntil([&] { return !controller->isReloading(); }, 2s));
    controller->reload();
    EXPECT_NE(controller->reloadToken(), second);
}

TEST_F(PreviewControllerTest, NothingToReloadWithoutAnAddress) {
    // The fixture's own rig has a live URL, so this case needs a second rig without one.
    test::PreviewRig bare(std::nullopt);
    auto controller = PreviewController::create(bare.dependencies());
    const Uuid token = controller->reloadToken();
    controller->reload();
    EXPECT_EQ(controller->reloadToken(), token);
    EXPECT_FALSE(controller->isReloading());
    EXPECT_EQ(controller->addressText(), "");
}

TEST_F(PreviewControllerTest, AnalyzeHandsTheAddressToANewChat) {
    auto controller = make();
    ChatMessage earlier;
    earlier.text = "earlier";
    // Without an earlier message, the empty transcript checked below would not prove that a new
    // chat was started.
    rig.engine->setTranscript({earlier});
    controller->analyzeWithAI();
    ASSERT_TRUE(rig.engine->prefilledPrompt());
    EXPECT_TRUE(rig.engine->prefilledPrompt()->starts_with(
        "Look at my live site at https://acme.example using your browser tools"));
    EXPECT_TRUE(rig.engine->transcript().empty()) << "a new chat, with the prompt kept";
    EXPECT_EQ(rig.navigations, (std::vector<Destination>{Destination::Agent}));
}

TEST_F(PreviewControllerTest, AuditOpensTheSheetAndFixClosesItBeforeTheSwitch) {
    // Declared ahead of the hook, which captures it by reference, and assigned before any call
    // that could navigate.
    std::shared_ptr<PreviewController> controller;
    std::optional<bool> sheetOpenAtSwitch;
    PreviewController::Dependencies deps = rig.dependencies();
    // Reads the sheet's state at the moment of the switch, because a check after fixWithAI()
    // returns could not show which came first. It replaces the rig's hook, so it has to record the
    // destination itself.
    deps.hooks.navigateTo = [&](Destination to) {
        sheetOpenAtSwitch = controller->showAudit();
        rig.navigations.push_back(to);
    };
    controller = PreviewController::create(deps);
    rig.showPage("https://acme.example/", "<html><head><title>Acme</title></head></html>");
    rig.console("error", "boom");
    ASSERT_TRUE(controller->canReadPage());

    controller->runAudit();
    // runAudit() returns with the audit still under way; the sheet opens only when the findings
    // are there.
    EXPECT_TRUE(controller->isAuditing());
    ASSERT_TRUE(spinUntil([&] { return controller->showAudit(); }));
    EXPECT_FALSE(controller->isAuditing());
    ASSERT_FALSE(controller->auditIssues().empty());

    controller->fixWithAI();
    // The optional also catches a hook that never ran, since an empty one is not equal to false.
    EXPECT_EQ(sheetOpenAtSwitch, false);
    ASSERT_TRUE(rig.engine->prefilledPrompt());
    // The prompt names the site's live URL, without the trailing slash of the page's own address.
    EXPECT_EQ(*rig.engine->prefilledPrompt(),
              SiteAuditor::fixPrompt(controller->auditIssues(), "https://acme.example"));
    EXPECT_EQ(rig.navigations, (std::vector<Destination>{Destination::Agent}));
}

TEST_F(PreviewControllerTest, AnUnreadablePageStillOpensTheSheet) {
    auto controller = make();
    rig.showPage("https://acme.example/");
    // Set after showPage(), which stores a good answer under the same script and would overwrite
    // this one.
    rig.page->answers[SiteAuditor::kPageMarkupScript] =
        fail(ErrorCode::InvalidData, "script error");
    controller->runAudit();
    ASSERT_TRUE(spinUntil([&] { return controller->showAudit(); }));
    // Audited as an empty page: it lacks a title.
    bool lacksTitle = false;
    for (const auto& issue : controller->auditIssues()) {
        lacksTitle |= issue.severity == SiteAuditIssue::Severity::Critical;
    }
    EXPECT_TRUE(lacksTitle);
}

TEST_F(PreviewControllerTest, AFailedLoadBlocksReadingThePageUntilTheNextLoad) {
    auto controller = make();
    EXPECT_FALSE(controller->canReadPage()) << "no web view registered";
    rig.showPage("https://acme.example/");
    EXPECT_TRUE(controller->canReadPage());
    // The page stays registered, so it is the failure alone that blocks reading.
    controller->pageLoadFailed("Could not connect", "https://acme.example/");
    EXPECT_FALSE(controller->canReadPage());
    EXPECT_EQ(controller->loadFailure(),
              (PreviewController::LoadFailure{"Could not connect", "https://acme.example/"}));
    // The start of the next load is enough to clear the failure; the load need not finish.
    controller->pageLoadStarted();
    EXPECT_TRUE(controller->canReadPage());
    // One announcement for setting the failure and one for clearing it.
    EXPECT_EQ(count(PreviewController::Property::LoadFailure), 2);
}

TEST_F(PreviewControllerTest, SiteChangesAreAnnouncedOnlyWhenTheAddressChanges) {
    auto controller = make();
    SiteWorkspace other = rig.site;
    other.id = Uuid::generate();
    other.deploymentConfig["liveURL"] = "other.example";
    // Adding a site that is not active leaves the address as it was, so nothing is announced
    // although the settings changed.
    rig.settings->setWorkspaces({rig.site, other});
    EXPECT_EQ(count(PreviewController::Property::LiveURL), 0);
    rig.settings->setActiveWorkspaceID(other.id);
    EXPECT_EQ(count(PreviewController::Property::LiveURL), 1);
    // The site stores a bare host; the address text puts the scheme in front.
    EXPECT_EQ(controller->addressText(), "https://other.example");
}

TEST_F(PreviewControllerTest, TheAuditSheetShowsTheFindingsAndItsFixHandsThemOn) {
    auto controller = make();
    rig.showPage("https://acme.example/", "<html><head></head><body></body></html>");
    controller->runAudit();
    ASSERT_TRUE(spinUntil([&] { return controller->showAudit(); }));
    std::shared_ptr<AuditController> audit = controller->makeAudit();
    EXPECT_EQ(audit->issues(), controller->auditIssues());
    EXPECT_EQ(audit->address(), "https://acme.example");
    ASSERT_TRUE(audit->canFix());

    audit->fix();
    EXPECT_FALSE(controller->showAudit());
    ASSERT_TRUE(rig.engine->prefilledPrompt());
    EXPECT_EQ(rig.navigations, (std::vector<Destination>{Destination::Agent}));

    // A sheet that outlives its screen hands nothing on.
    std::shared_ptr<AuditController> orphan = controller->makeAudit();
    // The sheets are still held here, so this shows that a sheet does not keep its screen's
    // controller working.
    controller.reset();
    // The first fix left an entry, which would hide whether the orphan added one.
    rig.navigations.clear();
    orphan->fix();
    EXPECT_TRUE(rig.navigations.empty());
}

TEST_F(PreviewControllerTest, RefreshRequestsReloadOnlyWhileOnScreen) {
    // The short hold lets the test wait it out quickly between two requests.
    auto controller = make(1ms);
    rig.refreshRequests.emit();
    EXPECT_EQ(count(PreviewController::Property::ReloadToken), 0) << "not on screen yet";

    controller->setOnScreen(true);
    rig.refreshRequests.emit();
    EXPECT_EQ(count(PreviewController::Property::ReloadToken), 1);
    // Once the hold is over, a refused request below can only be due to the screen being hidden.
    ASSERT_TRUE(spinUntil([&] { return !controller->isReloading(); }));

    controller->setOnScreen(false);
    rig.refreshRequests.emit();
    EXPECT_EQ(count(PreviewController::Property::ReloadToken), 1);
}

TEST_F(PreviewControllerTest, TheInspectorCountsTheConsoleLinesThePageReported) {
    auto controller = make();
    ASSERT_NE(controller->inspector(), nullptr);
    rig.console("error", "one");
    rig.console("warn", "two");
    rig.console("error", "three");
    // A plain log line belongs to neither total, so four lines give two errors and one warning.
    rig.console("log", "four");
    controller->inspector()->countConsole();
    EXPECT_EQ(controller->inspector()->consoleErrors(), 2);
    EXPECT_EQ(controller->inspector()->consoleWarnings(), 1);

    PreviewController::Dependencies noBrowser = rig.dependencies();
    // The inspector depends on the browser; without one the controller is still created and
    // returns null for it, so callers have to check.
    noBrowser.browser = nullptr;
    EXPECT_EQ(PreviewController::create(noBrowser)->inspector(), nullptr);
}

}  // namespace
}  // namespace qv
