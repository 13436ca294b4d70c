/*
 * Drives the preview screen with a real WebKit page served by a local fake server, and checks what
 * the control bar, inspector, audit sheet and canvas make of it. A test calls show to put a screen
 * in a sized window, waits with pageLoaded until the rig's inspector has a load time, then clicks
 * and reads the widgets. Page results arrive through the main loop, so they are awaited with
 * spinUntil, while effects of a click are mostly checked at once. The rig records navigations,
 * notices and the agent's prompt, which stand for what the screen asked of the rest of the
 * application.
 */
#include "Views/Preview/PreviewView.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <gio/gio.h>

#include <fstream>
#include <sstream>

#include "App/ScreenFactories.h"
#include "Controllers/Preview/PreviewRig.h"
#include "DesignSystem/Components/LinkOpener.h"
#include "DesignSystem/Components/StateViews.h"
#include "Support/FakeServer.h"
#include "Support/Ui/Links.h"
#include "Views/Preview/AuditSheet.h"
#include "Views/Preview/DeviceFrame.h"
#include "Views/Preview/InspectorPanel.h"
#include "Views/Preview/PreviewCanvas.h"
#include "Views/Preview/PreviewControlBar.h"
#include "Views/Preview/PreviewViewKit.h"
#include "Views/Preview/SegmentedPicker.h"
#include "Web/Module/WebView.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::SizedWindow;
using test::spinUntil;

// Generous: a loaded machine under the sanitizers is slow to start a web process.
constexpr auto kPageTimeout = std::chrono::seconds(90);

// Logs exactly two errors and one warning, the numbers the badge test waits for. The fetch gets a
// 404, which resolves the promise rather than rejecting it; the empty catch only covers a request
// that fails outright.
constexpr const char* kPage = R"(<!doctype html><html><head><title>Acme</title></head><body>
<h1>Acme</h1>
<script>
console.error('first'); console.error('second'); console.warn('careful');
fetch('/missing').catch(function () {});
</script></body></html>)";

// Web processes this test program started and that are still running.
int webProcesses() {
    int count = 0;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return -1;
    const std::string parent = std::to_string(getpid());
    while (dirent* entry = readdir(proc)) {
        const std::string pid = entry->d_name;
        // Only the all-digit entries of /proc are processes; the others, such as "self" or
        // "meminfo", are skipped.
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat("/proc/" + pid + "/stat");
        std::string line;
        std::getline(stat, line);
        // The line reads like "812 (name) S 700 ...". The name may itself hold spaces or
        // parentheses, so it is taken from the first "(" to the last ")", and the fields are split
        // only after that.
        const auto close = line.rfind(')');
        const auto open = line.find('(');
        // A process can end between the directory listing and this read; its line is then empty
        // and it is not counted.
        if (close == std::string::npos || open == std::string::npos) continue;
        const std::string name = line.substr(open + 1, close - open - 1);
        std::istringstream rest(line.substr(close + 2));
        std::string state, ppid;
        rest >> state >> ppid;
        // Linux cuts the name here to 15 characters, so "WebKitWebProcess" appears without its
        // last letter. State Z is a process that has ended but has not been reaped yet, and it
        // does not count as running.
        if (ppid == parent && state != "Z" && name.starts_with("WebKitWebProces")) ++count;
    }
    closedir(proc);
    return count;
}

class WebPreviewViewTest : public testing::Test {
protected:
    void SetUp() override {
        test::installPreviewStyles();
        server.route("GET", "/", [this](const test::FakeRequest&) {
            ++pageLoads;
            return test::FakeResponse::text(200, kPage, "text/html");
        });
        server.route("GET", "/missing", [](const test::FakeRequest&) {
            return test::FakeResponse::text(404, "", "text/plain");
        });
    }

    // Builds a new screen over the given rig each time and replaces the previous window. The
    // returned reference is good only while that window is there, so a test that resets the window
    // must not touch the screen afterwards.
    PreviewView& show(test::PreviewRig& on, int width = 1200, int height = 800) {
        window = std::make_unique<SizedWindow>(width, height);
        view = static_cast<PreviewView*>(makePreviewScreen(on.context(), on.hooks()));
        window->show(*view);
        return *view;
    }

    // Looks only for a load time in the inspector. A second load on the same rig needs an
    // inspector reset first, or the earlier time satisfies the wait immediately.
    bool pageLoaded(test::PreviewRig& on) {
        return spinUntil(
            [&] { return on.browser->inspector()->performance().loadTimeMs.has_value(); },
            kPageTimeout);
    }

    // The order of these members matters: the rig takes its address from the server, so the server
    // is built first. Destruction runs backwards, so the window goes before the rig its screen
    // works on, and the server goes last.
    test::FakeServer server;
    int pageLoads = 0;
    test::PreviewRig rig{server.url("/")};
    std::unique_ptr<SizedWindow> window;
    PreviewView* view = nullptr;
};

TEST_F(WebPreviewViewTest, BadgesCountTheConsoleAndTheScreenFitsTheAgentPane) {
    PreviewView& screen = show(rig);
    ASSERT_TRUE(pageLoaded(rig));
    // Console messages are awaited separately, because a load time alone does not show that they
    // have been counted.
    ASSERT_TRUE(spinUntil([&] { return screen.shownErrors() == 2 && screen.shownWarnings() == 1; },
                          kPageTimeout));
    PreviewControlBar& bar = screen.bar();
    EXPECT_TRUE(bar.badgesButton().get_visible());
    EXPECT_TRUE(test::showsText(bar.badgeRow(), "2"));
    EXPECT_TRUE(test::showsText(bar.badgeRow(), "1"));
    EXPECT_TRUE(bar.action(PreviewControlBar::Audit).get_sensitive());
    EXPECT_EQ(bar.address().get_text().raw(), server.url("/"));

    // A click on the badges opens the inspector on its console.
    test::click(bar.badgesButton());
    SizedWindow::settle();
    ASSERT_NE(screen.inspector(), nullptr);
    EXPECT_EQ(screen.inspector()->tab(), InspectorPanel::Tab::Console);
    // GTK does not lay a widget out below its minimum width, so a larger minimum here would also
    // defeat the resize to 520 further down.
    EXPECT_LE(test::minimumWidth(screen), 520) << "the agent's split gives the pane 520";

    window->resize(520, 800);
    EXPECT_EQ(screen.get_width(), 520);
    EXPECT_TRUE(bar.devicePicker().isCompact());
    EXPECT_DOUBLE_EQ(screen.gutter(), 20);
}

// Follows the findings from the audit to the agent: the audit opens a sheet once it is done, and
// its fix button closes the sheet, navigates to the agent and leaves a prompt naming the page's
// address.
TEST_F(WebPreviewViewTest, AuditThenFixHandsTheFindingsToTheAgent) {
    PreviewView& screen = show(rig);
    ASSERT_TRUE(pageLoaded(rig));
    test::click(screen.bar().action(PreviewControlBar::Audit));
    ASSERT_TRUE(spinUntil([&] { return screen.auditSheet() != nullptr; }, kPageTimeout));
    AuditSheet& sheet = *screen.auditSheet();
    EXPECT_EQ(sheet.urlText().raw(), server.url("/"));
    ASSERT_NE(sheet.fixButton(), nullptr) << "console errors and a 404 are worth fixing";

    test::click(*sheet.fixButton());
    EXPECT_EQ(screen.auditSheet(), nullptr);
    EXPECT_EQ(rig.navigations, (std::vector<Destination>{Destination::Agent}));
    ASSERT_TRUE(rig.engine->prefilledPrompt());
    EXPECT_NE(rig.engine->prefilledPrompt()->find(server.url("/")), std::string::npos);
    SizedWindow::settle();

    test::click(screen.bar().action(PreviewControlBar::Analyze));
    ASSERT_TRUE(rig.engine->prefilledPrompt());
    // Analyze has to replace the audit's prompt, not add to it: the text is compared from its
    // first character, so anything left in front would fail.
    EXPECT_TRUE(rig.engine->prefilledPrompt()->starts_with("Look at my live site at " +
                                                           server.url("/") + " using"));
}

// Three reload requests in a row, from the button, the controller and the refresh signal, must
// cost one request to the server: the first load makes pageLoads 1 and the reload makes it 2.
TEST_F(WebPreviewViewTest, ReloadsWithinTheHoldLoadOnce) {
    PreviewView& screen = show(rig);
    ASSERT_TRUE(pageLoaded(rig));
    ASSERT_EQ(pageLoads, 1);
    Gtk::Button& reload = screen.bar().action(PreviewControlBar::Reload);
    EXPECT_EQ(reload.get_tooltip_text(), "Reload preview");
    test::click(reload);
    EXPECT_FALSE(reload.get_sensitive());
    EXPECT_EQ(reload.get_tooltip_text(), "Reloading preview");
    screen.controller().reload();  // the "Refresh Preview" command during the hold
    rig.refreshRequests.emit();
    ASSERT_TRUE(spinUntil([&] { return pageLoads == 2; }, kPageTimeout));
    ASSERT_TRUE(spinUntil([&] { return reload.get_sensitive(); }, 5s));
    // Counting again once the button is live and the loop has settled catches a held-back request
    // that would run late as a third load.
    SizedWindow::settle();
    EXPECT_EQ(pageLoads, 2);
    EXPECT_EQ(reload.get_tooltip_text(), "Reload preview");
}

TEST_F(WebPreviewViewTest, AnUnreachablePageShowsTheErrorPanel) {
    const std::string address =
        "http://127.0.0.1:" + std::to_string(test::unusedLoopbackPort()) + "/";
    test::PreviewRig unreachable{address};
    PreviewView& screen = show(unreachable);
    ASSERT_TRUE(
        spinUntil([&] { return screen.controller().loadFailure().has_value(); }, kPageTimeout));
    SizedWindow::settle();
    ASSERT_NE(screen.canvas(), nullptr);
    ASSERT_TRUE(screen.canvas()->showsFailure());
    EXPECT_TRUE(test::showsText(*screen.canvas(), "Preview couldn't load"));
    EXPECT_EQ(screen.controller().loadFailure()->address, address);
    EXPECT_FALSE(screen.controller().loadFailure()->message.empty());
    // Audit and Analyze need a page that loaded, so they are off after a failure, while Debug
    // stays available.
    EXPECT_FALSE(screen.bar().action(PreviewControlBar::Audit).get_sensitive());
    EXPECT_FALSE(screen.bar().action(PreviewControlBar::Analyze).get_sensitive());
    EXPECT_TRUE(screen.bar().action(PreviewControlBar::Debug).get_sensitive());
    // WebKit's own error page was not put in place of the site.
    SizedWindow::settle();
    const auto markup = test::runUntilDone(
        unreachable.browser->evaluate("document.documentElement.outerHTML", Cancellable()),
        std::chrono::seconds(30));
    // An evaluation that gives no result skips this check. Where there is markup, the address in
    // it would betray a built-in error page, since such a page names the address that failed.
    if (markup) {
        EXPECT_EQ(markup->find("127.0.0.1"), std::string::npos) << *markup;
    }

    // "Reload" on the panel tries again.
    const Uuid before = screen.controller().reloadToken();
    // The port is still closed, so the retry cannot end in a visible change; a new reload token is
    // the sign that it was started.
    test::click(screen.canvas()->failureView()->retryButton());
    EXPECT_NE(screen.controller().reloadToken(), before);
}

TEST_F(WebPreviewViewTest, PresetsBannerAndEmptyState) {
    // Stored before the screen is built, to show that a new screen starts from the saved preset.
    // Choosing button 0 then goes the other way and writes "Mobile" back.
    rig.preferences->setString("preview.device", "Tablet");
    PreviewView& screen = show(rig);
    ASSERT_NE(screen.canvas(), nullptr);
    EXPECT_EQ(screen.canvas()->frame().pageWidth(), 768);
    screen.bar().devicePicker().button(0).set_active(true);
    EXPECT_EQ(screen.canvas()->frame().pageWidth(), 390);
    EXPECT_EQ(rig.preferences->string("preview.device"), "Mobile");

    EXPECT_FALSE(screen.canvas()->showsBanner());
    rig.browser->inspector()->setInspectMode(true);
    EXPECT_TRUE(screen.canvas()->showsBanner());
    rig.browser->inspector()->setInspectMode(false);

    // The site loses its address: the empty state takes the page's place.
    SiteWorkspace site = rig.site;
    // The workspace is a copy, so clearing its configuration changes nothing on screen until
    // setWorkspaces hands it back. The canvas is gone after that, and earlier pointers to it must
    // not be used.
    site.deploymentConfig.clear();
    rig.settings->setWorkspaces({site});
    SizedWindow::settle();
    EXPECT_EQ(screen.canvas(), nullptr);
    ASSERT_NE(screen.emptyState(), nullptr);
    EXPECT_TRUE(test::showsText(*screen.emptyState(), "No live URL configured"));
    EXPECT_EQ(screen.bar().address().get_text(), "No live URL");
    EXPECT_FALSE(screen.bar().copyButton().get_sensitive());
    EXPECT_FALSE(screen.bar().action(PreviewControlBar::Reload).get_sensitive());
}

// "Open in Browser" hands the live address to the browser over the window; when none takes it,
// the window says so.
TEST_F(WebPreviewViewTest, OpenInBrowserHandsTheAddressOverTheWindow) {
    test::RecordedLinks links;
    PreviewView& screen = show(rig);
    test::click(screen.bar().openButton());
    ASSERT_EQ(links.urls(), std::vector<std::string>{server.url("/")});
    EXPECT_EQ(links.requests()[0].parent, window->window().gobj());
    EXPECT_TRUE(rig.notices.empty());
    // The refusal comes after the click, which is why there is no notice before this point and
    // exactly one after it.
    links.refuseLast();
    EXPECT_EQ(rig.notices, std::vector<std::string>{std::string(link_opener::kOpenFailed)});
}

TEST_F(WebPreviewViewTest, AClosedPreviewEndsItsWebProcess) {
    // Earlier tests may have left processes that are still ending, so the count is compared with
    // this starting value and may also fall below it.
    const int before = webProcesses();
    for (int i = 0; i < 3; ++i) {
        show(rig);
        // Waiting for the load makes sure a web process really ran for this window; closing it
        // sooner could pass without testing anything.
        ASSERT_TRUE(pageLoaded(rig));
        window.reset();
        rig.browser->inspector()->reset();
    }
    // WebKit's processes end some time after their view is gone, so the count is polled rather
    // than read once.
    EXPECT_TRUE(spinUntil([&] { return webProcesses() <= before; }, 10s))
        << webProcesses() << " web processes left";
}

}  // namespace
}  // namespace qv
