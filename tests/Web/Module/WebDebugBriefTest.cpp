/*
 * Checks which page a captured debug brief draws on. With a site set up, the page its live URL
 * redirects to counts as the site's, and one the browser goes to later does not; with no site, the
 * inspector's current page is used. Each test loads a page, waits for its console output and then
 * captures. The "Missing title" finding and the console errors tell whether the page was read.
 */
#include <gtest/gtest.h>

#include <string>

#include "Controllers/Preview/DebugBriefController.h"
#include "Controllers/Preview/PreviewRig.h"
#include "Services/Editor/EditorBridge.h"
#include "Services/GitHub/LocalWorkspaceStore.h"
#include "Web/Module/WebPreviewFixture.h"

namespace qv {
namespace {

using test::spinUntil;

// The site's live URL names one host (localhost) and the server sends the preview on to another
// (127.0.0.1), as an apex sends it to www: the page reached that way is the site's page.
class WebDebugBriefTest : public test::WebPreviewTest {
protected:
    // The base class goes first, since the route is added to its server.
    void SetUp() override {
        WebPreviewTest::SetUp();
        server.route("GET", "/", [this](const test::FakeRequest& request) {
            test::FakeResponse moved = test::FakeResponse::text(301, "");
            if (request.header("Host").value_or("").starts_with("localhost")) {
                moved.headers.push_back({"Location", server.url("/console.html")});
            } else {
                moved.headers.push_back({"Location", "/console.html"});
            }
            return moved;
        });
    }

    // No slash at the end: the brief must repeat this text exactly, and the tests add the slash
    // when they open the page.
    std::string liveURL() const { return "http://localhost:" + std::to_string(server.port()); }

    std::shared_ptr<DebugBriefController> capture(test::PreviewRig& rig) {
        // These paths lie inside the rig's temporary folder, so the result does not depend on the
        // editors, shell or home folder of the machine.
        EditorBridge::Environment env;
        env.home = (rig.dir / "home").string();
        env.searchPath = (rig.dir / "bin").string();
        env.loginShell = (rig.dir / "no-shell").string();
        env.privateTempFolder = rig.dir / "private";
        DebugBriefController::Dependencies deps;
        deps.settings = rig.settings;
        // The same browser that opened the page; a new one would have nothing loaded to capture.
        deps.browser = browser;
        deps.engine = rig.engine;
        deps.editors = std::make_shared<EditorBridge>(std::move(env));
        deps.workspaces = std::make_shared<LocalWorkspaceStore>(
            LocalWorkspaceStore::Options{rig.dir / "Workspaces"});
        auto controller = DebugBriefController::create(std::move(deps));
        controller->capture();
        // ASSERT works only in functions that return void, so a timeout is recorded here and the
        // controller is returned regardless.
        EXPECT_TRUE(spinUntil([&] { return controller->isCaptured(); }, kCallTimeout));
        return controller;
    }

    static bool hasFinding(const DebugBrief& brief, const std::string& title) {
        for (const auto& finding : brief.audit) {
            if (finding.title == title) return true;
        }
        return false;
    }
};

TEST_F(WebDebugBriefTest, TheLiveURLsRedirectIsTheSiteAndALaterPageIsNot) {
    test::PreviewRig rig(liveURL());
    open(liveURL() + "/");
    ASSERT_TRUE(waitForPage("/console.html"));
    ASSERT_TRUE(spinUntil([&] { return !inspector().consoleLogs().empty(); }, kPageTimeout));

    auto controller = capture(rig);
    const DebugBrief& brief = *controller->brief();
    // The page was read and audited: it has its title, and its console errors are in.
    EXPECT_FALSE(hasFinding(brief, "Missing title"));
    EXPECT_FALSE(brief.consoleErrors.empty());
    // The brief keeps the address as configured, not the one the redirect led to.
    EXPECT_EQ(brief.context.liveURL, liveURL());
    ASSERT_TRUE(controller->briefPath());
    EXPECT_NE(test::readFile(*controller->briefPath()).find("Console"), std::string::npos);

    // Going on to another page afterwards: that page is not the site's.
    ASSERT_TRUE(browser->navigate(server.url("/agent.html")));
    ASSERT_TRUE(waitForPage("/agent.html"));
    auto later = capture(rig);
    EXPECT_TRUE(later->brief()->consoleErrors.empty());
    // The agent page does have a title, so this finding shows that its content was not used.
    EXPECT_TRUE(hasFinding(*later->brief(), "Missing title"));
}

TEST_F(WebDebugBriefTest, WithoutASiteTheInspectorsPageIsTaken) {
    test::PreviewRig rig(liveURL());
    // Emptied after the rig has set up its site, and before the capture reads the settings.
    rig.settings->setWorkspaces({});
    open(server.url("/console.html"));
    ASSERT_TRUE(waitForPage("/console.html"));
    ASSERT_TRUE(spinUntil([&] { return !inspector().consoleLogs().empty(); }, kPageTimeout));
    auto controller = capture(rig);
    EXPECT_FALSE(hasFinding(*controller->brief(), "Missing title"));
    EXPECT_FALSE(controller->brief()->consoleErrors.empty());
}

}  // namespace
}  // namespace qv
