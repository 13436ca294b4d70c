/*
 * Shows the root window's update alerts against a fake release feed, and checks which answers they
 * offer and what an answer does to the updater. Each test calls show() to build the updater and
 * the window, then offer() to publish a release and wait until the check is over. After that the
 * alert is read from the root view and answered, either by a click on its button or by sending the
 * response directly. The updater and the alert are checked side by side, because answering one
 * must change the other.
 */
#include <adwaita.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <string>
#include <vector>

#include "App/ScreenFactories.h"
#include "Controllers/Shell/ShellTestKit.h"
#include "Controllers/Shell/UpdatePrompt.h"
#include "Support/FakeServer.h"
#include "Support/RunUntilDone.h"
#include "Support/Ui/Links.h"
#include "Views/Shell/RootView.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using Alert = UpdateOffers::Alert;

// Sixty-four hex digits, the length of a SHA-256 checksum, so it has the right form. No file
// served here matches it.
const std::string kSha(64, 'b');

class UpdateAlertsTest : public ::testing::Test {
protected:
    // The install root goes into the environment before the updater is constructed, and the
    // updater into the world before world.context() is taken, so the root view follows this
    // updater. A test that calls show() again must first destroy and delete the earlier window, as
    // the table test does.
    void show(bool canSelfInstall) {
        UpdateChecker::Environment environment = world.updaterEnvironment();
        if (canSelfInstall) environment.installRoot = world.dir / "install";
        world.updater = std::make_shared<UpdateChecker>(environment);
        window = new Gtk::Window();
        root = makeRootView(world.context());
        window->set_child(*root);
        window->present();
        test::spinUntil([&] { return root->get_mapped(); });
    }
    // The body runs before the members are destroyed, so the window goes while the world it shows
    // still exists. The pointer is null when a test has freed its window itself.
    ~UpdateAlertsTest() override {
        if (window) {
            window->destroy();
            delete window;
        }
    }
    // The handler keeps its own copy of the JSON because it answers after this call has set it up.
    // Calling again registers the same path anew, and the table test relies on the newest answer
    // being served. The check has finished on return, so alerts can be read at once.
    void offer(const std::string& feedJson) {
        feed.route("GET", "/feed.json", [feedJson](const test::FakeRequest&) {
            return test::FakeResponse::json(200, feedJson);
        });
        test::runUntilDone(world.updater->check(feed.url("/feed.json"), true));
    }
    // The arguments are pasted in without escaping, so they must hold no quotes or backslashes.
    std::string releaseJson(const std::string& url, const std::string& sha,
                            const std::string& notes = "Faster.") {
        return R"({"version":"9.0.0","url":")" + url + R"(","notes":")" + notes +
               R"(","sha256":")" + sha + R"("})";
    }
    // Clicks the response button itself: the dialog's own closing runs as it does for a user.
    static void click(AdwMessageDialog* dialog, const std::string& label) {
        // Searches the widget tree depth first, with the vector as a stack. The label must match
        // exactly, and a button without a label gives null, which has to be ruled out before the
        // comparison with a string.
        std::vector<GtkWidget*> pending{GTK_WIDGET(dialog)};
        while (!pending.empty()) {
            GtkWidget* widget = pending.back();
            pending.pop_back();
            if (GTK_IS_BUTTON(widget) && gtk_button_get_label(GTK_BUTTON(widget)) &&
                label == gtk_button_get_label(GTK_BUTTON(widget))) {
                g_signal_emit_by_name(widget, "clicked");
                // Leaves at once, since the click may close the dialog and the widgets still in
                // the list would go with it.
                return;
            }
            for (GtkWidget* c = gtk_widget_get_first_child(widget); c;
                 c = gtk_widget_get_next_sibling(c)) {
                pending.push_back(c);
            }
        }
        ADD_FAILURE() << "no button " << label;
    }
    // False both when the alert is missing and when it lacks the response. A test that expects
    // false must therefore first assert that the alert is there.
    bool has(Alert kind, const char* response) {
        return root->alert(kind) && adw_message_dialog_has_response(root->alert(kind), response);
    }

    // Declared before the world so that it is destroyed after it.
    test::FakeServer feed;
    test::ShellWorld world;
    Gtk::Window* window = nullptr;
    RootView* root = nullptr;
};

// Installing takes an install root, a zip address and a full checksum together, while downloading
// asks only for a usable address. The third row shows it: 63 digits instead of 64 remove "install"
// but leave "download".
TEST_F(UpdateAlertsTest, TheAvailableAlertOffersWhatTheReleaseAndThisCopyAllow) {
    struct Case {
        const char* what;
        bool canSelfInstall;
        std::string url;
        std::string sha;
        bool install;
        bool download;
    };
    const Case cases[] = {
        {"installable", true, "https://example.com/q.zip", kSha, true, true},
        {"no self-install", false, "https://example.com/q.zip", kSha, false, true},
        {"short checksum", true, "https://example.com/q.zip", std::string(63, 'b'), false, true},
        {"not a zip", true, "https://example.com/q.tar.gz", kSha, false, true},
        {"no address", true, "", kSha, false, false},
        {"another scheme", true, "ftp://example.com/q.zip", kSha, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        show(c.canSelfInstall);
        offer(releaseJson(c.url, c.sha));
        ASSERT_NE(root->alert(Alert::UpdateAvailable), nullptr);
        AdwMessageDialog* dialog = root->alert(Alert::UpdateAvailable);
        EXPECT_STREQ(adw_message_dialog_get_heading(dialog), "Update available");
        EXPECT_EQ(has(Alert::UpdateAvailable, "install"), c.install);
        EXPECT_EQ(has(Alert::UpdateAvailable, "download"), c.download);
        EXPECT_TRUE(has(Alert::UpdateAvailable, "later"));
        // The sentence about relaunching belongs to installing, so it must be absent whenever that
        // answer is.
        const std::string body = adw_message_dialog_get_body(dialog);
        EXPECT_EQ(body.find("relaunches.") != std::string::npos, c.install);
        if (c.download) {
            EXPECT_STREQ(adw_message_dialog_get_response_label(dialog, "download"),
                         "Download 9.0.0");
        }
        // "Later" forgets the release.
        adw_message_dialog_response(dialog, "later");
        EXPECT_FALSE(world.updater->available().has_value());
        // Each row gets a new window and updater. The pointer is cleared so that the destructor
        // does not free the window a second time if this was the last row.
        window->destroy();
        delete window;
        window = nullptr;
    }
}

TEST_F(UpdateAlertsTest, UpToDateAndCheckErrorsHaveTheirAlertsAndOkClearsThem) {
    show(false);
    // Version 1.0.0 is not newer than the running copy, so the check ends without an offer, and
    // the empty address does not matter.
    offer(R"({"version":"1.0.0","url":"","notes":"","sha256":""})");
    AdwMessageDialog* upToDate = root->alert(Alert::UpToDate);
    ASSERT_NE(upToDate, nullptr);
    EXPECT_STREQ(adw_message_dialog_get_body(upToDate), "Quorvane 1.0.0 is the latest release.");
    adw_message_dialog_response(upToDate, "ok");
    EXPECT_FALSE(world.updater->upToDate());

    // A check refused for its scheme still has to finish, or runUntilDone would not see it end.
    test::runUntilDone(world.updater->check("ftp://example.com/feed.json", true));
    AdwMessageDialog* error = root->alert(Alert::UpdateError);
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(adw_message_dialog_get_heading(error), "Couldn't check for updates");
    // Compared before the answer, because "ok" clears lastError and there would be nothing left to
    // read.
    EXPECT_EQ(std::string(adw_message_dialog_get_body(error)), *world.updater->lastError());
    adw_message_dialog_response(error, "ok");
    EXPECT_FALSE(world.updater->lastError().has_value());
}

TEST_F(UpdateAlertsTest, TheInstallShowsItsProgressUntilItsErrorReplacesIt) {
    show(true);
    // The archive is answered with 404, so the install starts normally and then fails in its
    // download step.
    feed.route("GET", "/q.zip",
               [](const test::FakeRequest&) { return test::FakeResponse::text(404, "gone"); });
    offer(releaseJson(feed.url("/q.zip"), kSha));
    AdwMessageDialog* available = root->alert(Alert::UpdateAvailable);
    ASSERT_NE(available, nullptr);
    ASSERT_TRUE(has(Alert::UpdateAvailable, "install"));
    click(available, "Install & Relaunch");

    // The download has not been answered yet: the alert stays as the install's progress, and
    // neither Escape nor another answer takes it away.
    ASSERT_TRUE(world.updater->installing());
    // The same dialog object must remain: the offer is turned into the progress display, not
    // replaced by a second alert.
    ASSERT_EQ(root->alert(Alert::UpdateAvailable), available);
    EXPECT_STREQ(adw_message_dialog_get_response_label(available, "install"), "Installing\u2026");
    EXPECT_FALSE(adw_message_dialog_get_response_enabled(available, "install"));
    EXPECT_FALSE(adw_message_dialog_get_response_enabled(available, "later"));
    // It is no longer an offer: the heading says what runs and a bar shows how far it is.
    EXPECT_STREQ(adw_message_dialog_get_heading(available), "Installing Quorvane 9.0.0\u2026");
    GtkProgressBar* progress = root->installProgressBar();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(adw_message_dialog_get_extra_child(available), GTK_WIDGET(progress));
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(progress)));
    EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(progress), world.updater->installProgress());
    // The bar is above zero even before the server has answered, so a started install does not
    // look idle.
    EXPECT_GT(gtk_progress_bar_get_fraction(progress), 0);
    EXPECT_EQ(std::string(gtk_progress_bar_get_text(progress)),
              UpdatePrompt::progressText(world.updater->installProgress()));
    gtk_window_close(GTK_WINDOW(available));
    // Sending the response directly bypasses the disabled button, so the alert itself has to
    // ignore it while the install runs.
    adw_message_dialog_response(available, "later");
    EXPECT_EQ(root->alert(Alert::UpdateAvailable), available);
    EXPECT_TRUE(world.updater->available().has_value());

    // The main loop first turns here after the click. Spinning it any earlier could let the 404
    // arrive and end the progress state before the checks above.
    ASSERT_TRUE(test::spinUntil([&] { return root->alert(Alert::UpdateError) != nullptr; }, 5s));
    EXPECT_FALSE(world.updater->installing());
    EXPECT_EQ(root->alert(Alert::UpdateAvailable), nullptr);
    // The release stays on offer; the error is shown, not swallowed, under the step that failed.
    EXPECT_TRUE(world.updater->available().has_value());
    EXPECT_STREQ(adw_message_dialog_get_heading(root->alert(Alert::UpdateError)),
                 "Couldn't install the update");
    EXPECT_EQ(std::string(adw_message_dialog_get_body(root->alert(Alert::UpdateError))),
              *world.updater->lastError());
}

// Download hands the address to the browser over the main window and closes the alert; a
// browser that never comes is told in the window's toast.
TEST_F(UpdateAlertsTest, DownloadOpensTheAddressOverTheWindow) {
    // Must exist before the click, so that the request to open the address is recorded here.
    test::RecordedLinks links;
    show(false);
    offer(releaseJson("https://example.com/q.tar.gz", kSha));
    click(root->alert(Alert::UpdateAvailable), "Download 9.0.0");
    EXPECT_EQ(root->alert(Alert::UpdateAvailable), nullptr);
    // An assertion, not an expectation, because the next line reads the first request.
    ASSERT_EQ(links.urls(), std::vector<std::string>{"https://example.com/q.tar.gz"});
    EXPECT_EQ(links.requests()[0].parent, window->gobj());
    EXPECT_EQ(root->toastText(), "");
    // Reports the recorded opening as failed. The toast was empty until then, so its text comes
    // from this refusal.
    links.refuseLast();
    EXPECT_EQ(root->toastText(), link_opener::kOpenFailed);
}

TEST_F(UpdateAlertsTest, LaterClosesTheAlertAndForgetsTheRelease) {
    show(true);
    offer(releaseJson("https://example.com/q.zip", kSha));
    ASSERT_NE(root->alert(Alert::UpdateAvailable), nullptr);
    click(root->alert(Alert::UpdateAvailable), "Later");
    EXPECT_EQ(root->alert(Alert::UpdateAvailable), nullptr);
    EXPECT_FALSE(world.updater->available().has_value());
    // Forgetting is not skipping: the same version found by a later check is offered again.
    offer(releaseJson("https://example.com/q.zip", kSha));
    ASSERT_NE(root->alert(Alert::UpdateAvailable), nullptr);
    // Closing the window without choosing an answer must also remove the alert from the root view.
    gtk_window_close(GTK_WINDOW(root->alert(Alert::UpdateAvailable)));
    EXPECT_EQ(root->alert(Alert::UpdateAvailable), nullptr);
}

}  // namespace
}  // namespace qv
