/*
 * Checks the About page of the settings: what it offers for a release found in the update feed,
 * how it behaves while an install runs, and how the feed address is edited. The fake server plays
 * the feed, and checkFinds queues one answer, presses the check button and waits for the check to
 * end. Tests that need an install call canInstall first, then set the feed address and call show.
 * Links the page opens are recorded instead of reaching a browser, so a test can accept or refuse
 * them itself.
 */
#include "Views/Settings/AboutSettingsPage.h"

#include <gtest/gtest.h>

#include "DesignSystem/Components/LinkOpener.h"
#include "Support/Ui/Links.h"
#include "Views/Settings/SettingsTestRig.h"
#include "Views/Shared/Layout.h"

namespace qv {
namespace {

using test::FakeResponse;

// A SHA-256 digest in hex is 64 digits, so this has the right form without being computed from any
// archive.
const std::string kSha(64, 'b');

class AboutSettingsPageTest : public ::testing::Test {
protected:
    // An update checker that may replace this copy, over the rig's HTTP client.
    void canInstall() {
        // Folders for the cache, the temporary files and the installed copy all lie under the
        // rig's directory, so a test install stays inside it. Call this before show, so that the
        // page is built over this checker and not the rig's first one.
        UpdateChecker::Environment environment;
        environment.http = rig.http;
        environment.currentVersion = "1.0.0";
        environment.cachesFolder = rig.dir / "caches";
        environment.privateTempFolder = rig.dir / "private";
        environment.installRoot = rig.dir / "installed";
        rig.updater = std::make_shared<UpdateChecker>(environment);
    }
    void show() {
        page = layout::make<AboutSettingsPage>(rig.controller()->about());
        window.set_child(*page);
        window.present();
        test::SettingsTestRig::settle();
    }
    void TearDown() override {
        // The page is taken out of the window and the loop settled while the rig is still alive,
        // because the page works on the rig's objects.
        window.unset_child();
        page = nullptr;
        window.destroy();
        test::SettingsTestRig::settle();
    }
    bool shown(Gtk::Widget& widget) { return test::shownWithin(widget, *page); }
    // The button is insensitive while a check runs, so its return marks the end. Each call queues
    // one answer for its one check. A failed ASSERT leaves only this helper, and the test carries
    // on.
    void checkFinds(const std::string& feedBody) {
        feed.enqueue(FakeResponse::json(200, feedBody));
        test::click(page->checkButton());
        ASSERT_TRUE(test::spinUntil([&] { return page->checkButton().get_sensitive(); }));
    }

    test::SettingsTestRig rig;
    test::FakeServer feed;
    Gtk::Window window;
    // The window's child, gone with it.
    AboutSettingsPage* page = nullptr;
    test::RecordedLinks links;
};

TEST_F(AboutSettingsPageTest, WhatAReleaseOffers) {
    struct Case {
        const char* url;
        const char* notes;
        bool install;
        bool download;
    };
    // A zip can be installed in place, also with its ending in capitals; a disk image can only be
    // downloaded; a javascript address gets neither button, though the release itself is still
    // announced.
    const Case cases[] = {
        {"https://example.com/Quorvane-2.0.0.ZIP", "Faster.", true, true},
        {"https://example.com/Quorvane-2.0.0.dmg", "", false, true},
        {"javascript:alert(1)", "", false, false},
    };
    canInstall();
    rig.settings->setUpdateFeedURL(feed.url("/qv-update.json"));
    show();
    EXPECT_EQ(page->versionLabel().get_text(), "Version 1.0.0");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        checkFinds(std::string("{\"version\":\"2.0.0\",\"url\":\"") + c.url + "\",\"notes\":\"" +
                   c.notes + "\",\"sha256\":\"" + kSha + "\"}");
        EXPECT_TRUE(shown(page->releaseBlock()));
        EXPECT_TRUE(test::showsText(page->releaseBlock(), "Update 2.0.0 is available."));
        // Empty notes hide their block instead of leaving a blank one.
        EXPECT_EQ(shown(page->releaseNotes()), *c.notes != '\0');
        EXPECT_EQ(shown(page->installButton()), c.install);
        EXPECT_EQ(shown(page->downloadButton()), c.download);
        EXPECT_FALSE(shown(page->progress()));
        if (c.download) {
            test::click(page->downloadButton());
            ASSERT_FALSE(links.requests().empty());
            EXPECT_EQ(links.requests().back().url, std::string(c.url));
            EXPECT_EQ(links.requests().back().parent, window.gobj());
        }
    }
    // Two of the three cases have a download button, and each click asked for one link.
    EXPECT_EQ(links.requests().size(), 2u);

    // No browser took it: the page says so where it says what went wrong, until the next try.
    checkFinds("{\"version\":\"2.0.0\",\"url\":\"https://example.com/q.zip\",\"sha256\":\"" + kSha +
               "\"}");
    test::click(page->downloadButton());
    links.refuseLast();
    test::SettingsTestRig::settle();
    EXPECT_TRUE(shown(page->stateLine()));
    EXPECT_EQ(page->stateLine().text().raw(), link_opener::kOpenFailed);
    EXPECT_EQ(page->stateLine().line().tint, Theme::danger);
    EXPECT_TRUE(shown(page->releaseBlock()));
    // The second try is accepted, which must take the earlier error line away.
    test::click(page->downloadButton());
    links.acceptLast();
    test::SettingsTestRig::settle();
    EXPECT_FALSE(shown(page->stateLine()));

    // The feed names the version already running, so there is no release to show. The next answer
    // has an address but no version, which is an error and not "up to date".
    checkFinds("{\"version\":\"1.0.0\"}");
    EXPECT_FALSE(shown(page->releaseBlock()));
    EXPECT_EQ(page->stateLine().text(), "You're on the latest version.");
    checkFinds("{\"url\":\"https://example.com/q.zip\"}");
    EXPECT_EQ(page->stateLine().text(), "Feed is missing a version.");
    EXPECT_EQ(page->stateLine().line().tint, Theme::danger);
}

TEST_F(AboutSettingsPageTest, WhileAnInstallRunsItsProgressShowsAndNothingElseStarts) {
    canInstall();
    // The delay keeps the download open for 300 ms, long enough to look at the running state; the
    // 404 then makes the install fail, so nothing is replaced.
    FakeResponse archive = FakeResponse::text(404, "gone");
    archive.delay = std::chrono::milliseconds(300);
    feed.route("GET", "/q.zip", [archive](const test::FakeRequest&) { return archive; });
    rig.settings->setUpdateFeedURL(feed.url("/qv-update.json"));
    show();
    checkFinds("{\"version\":\"2.0.0\",\"url\":\"" + feed.url("/q.zip") +
               "\",\"notes\":\"\",\"sha256\":\"" + kSha + "\"}");
    test::click(page->installButton());
    ASSERT_TRUE(test::spinUntil([&] { return rig.updater->installing(); }));
    EXPECT_EQ(page->installButton().get_label().raw(), "Installing\u2026");
    EXPECT_FALSE(page->installButton().get_sensitive());
    EXPECT_FALSE(page->checkButton().get_sensitive());
    EXPECT_TRUE(shown(page->progress()));
    // A failed install is shown, never swallowed.
    ASSERT_TRUE(test::spinUntil([&] { return !rig.updater->installing(); }));
    EXPECT_TRUE(shown(page->stateLine()));
    EXPECT_EQ(page->stateLine().line().tint, Theme::danger);
    // The failure must also release the check button, or the page would stay locked after one bad
    // download.
    EXPECT_TRUE(page->checkButton().get_sensitive());
}

TEST_F(AboutSettingsPageTest, TheFeedField) {
    show();
    // This build's feed, or none, is what a blank setting stands for.
    const std::string builtIn = page->feedField().get_placeholder_text();
    EXPECT_TRUE(shown(page->feedNote()));
    EXPECT_EQ(page->feedNote().text().raw(),
              builtIn.empty() ? "No built-in update feed in this build." : "Using " + builtIn);
    page->feedField().set_text("https://updates.example.org/qv-update.json");
    EXPECT_EQ(rig.settings->updateFeedURL(), "https://updates.example.org/qv-update.json");
    EXPECT_FALSE(shown(page->feedNote()));
    // Spaces and tabs count as blank, so the note about the built-in feed comes back.
    page->feedField().set_text(" \t");
    EXPECT_TRUE(shown(page->feedNote()));

    // Check passes the setting as stored; the checker's answer shows here.
    page->feedField().set_text("not a feed");
    test::click(page->checkButton());
    ASSERT_TRUE(test::spinUntil([&] { return shown(page->stateLine()); }));
    EXPECT_EQ(page->stateLine().text(), "That feed URL isn't valid.");
}

}  // namespace
}  // namespace qv
