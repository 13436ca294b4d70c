/*
 * Checks the Behavior page of the settings against a real settings store, local bridge and
 * in-memory sync store from the rig. Changes go both ways: a control writes its setting at once,
 * and a change made on the settings or the bridge shows up on the page. The page does not start or
 * stop the bridge itself, so the tests do that and wait for the page to follow. Sounds go to a
 * callback that records them in played, so a preview makes no noise.
 */
#include "Views/Settings/BehaviorSettingsPage.h"

#include <gtest/gtest.h>

#include "Views/Settings/SettingsTestRig.h"
#include "Views/Shared/Layout.h"

namespace qv {
namespace {

class BehaviorSettingsPageTest : public ::testing::Test {
protected:
    void show() {
        page = layout::make<BehaviorSettingsPage>(rig.controller()->behavior(
            [this](NotificationSound sound) { played.push_back(sound); }));
        window.set_child(*page);
        window.present();
        test::SettingsTestRig::settle();
    }
    void TearDown() override {
        // The bridge stops first, while the page that follows its state still exists; the window
        // is emptied only after that.
        rig.bridge->stop();
        window.unset_child();
        page = nullptr;
        window.destroy();
        test::SettingsTestRig::settle();
    }
    bool shown(Gtk::Widget& widget) { return test::shownWithin(widget, *page); }

    test::SettingsTestRig rig;
    Gtk::Window window;
    // The window's child, gone with it.
    BehaviorSettingsPage* page = nullptr;
    std::vector<NotificationSound> played;
};

// The block depends on two things, the switch and whether the bridge runs. Switch on without a
// running bridge reads as starting; a running bridge shows its address and token path whatever the
// switch says.
TEST_F(BehaviorSettingsPageTest, TheBridgeBlockFollowsTheSwitchAndTheBridge) {
    show();
    EXPECT_EQ(page->bridgeStatus().text(), "Off \u2014 no socket is open.");
    EXPECT_FALSE(shown(page->runningBlock()));
    EXPECT_FALSE(page->portRow().hasFootnote());

    page->bridgeRow().toggle().set_active(true);
    EXPECT_TRUE(rig.settings->localBridgeEnabled());
    EXPECT_EQ(page->bridgeStatus().text(), "Starting\u2026");
    EXPECT_EQ(page->portRow().footnote(), "Restart the bridge to apply a new port.");

    // The application shell starts the bridge when the setting turns on; here the test does.
    rig.bridge->start(0);
    ASSERT_TRUE(test::spinUntil([&] { return shown(page->runningBlock()); }));
    EXPECT_FALSE(shown(page->bridgeStatus()));
    EXPECT_TRUE(test::showsText(
        page->runningBlock(),
        "Listening on 127.0.0.1:" + std::to_string(*rig.bridge->port()) + " (loopback only)"));
    EXPECT_EQ(page->tokenPath().get_text().raw(), (rig.dir / "bridge" / "bridge.token").string());

    // Still running with the switch already off: the running block stays.
    page->bridgeRow().toggle().set_active(false);
    EXPECT_TRUE(shown(page->runningBlock()));
    rig.bridge->stop();
    ASSERT_TRUE(test::spinUntil([&] { return shown(page->bridgeStatus()); }));
    EXPECT_EQ(page->bridgeStatus().text(), "Off \u2014 no socket is open.");
}

TEST_F(BehaviorSettingsPageTest, AppearanceSoundsAndPort) {
    show();
    page->appearancePicker().segment(2).set_active(true);
    EXPECT_EQ(rig.settings->themeMode(), ThemeMode::Dark);
    EXPECT_EQ(page->appearanceRow().footnote(), "A low-luminance workspace for dim environments.");

    page->soundsRow().toggle().set_active(false);
    EXPECT_FALSE(rig.settings->notificationSoundsEnabled());
    EXPECT_FALSE(shown(page->soundRows()));
    page->soundsRow().toggle().set_active(true);
    EXPECT_TRUE(shown(page->soundRows()));
    page->errorPicker().choose("Submarine");
    EXPECT_EQ(rig.settings->errorSound(), NotificationSound::Submarine);
    test::click(page->errorPreview());
    EXPECT_EQ(played, std::vector<NotificationSound>{NotificationSound::Submarine});

    // 0 means "auto": the field is empty and shows its placeholder.
    auto placeholder = [&] {
        // A GtkSpinButton has no placeholder of its own; it belongs to the GtkText inside, which
        // is reached as the editable's delegate.
        GtkEditable* text = gtk_editable_get_delegate(GTK_EDITABLE(page->portField().gobj()));
        const char* shown = text ? gtk_text_get_placeholder_text(GTK_TEXT(text)) : nullptr;
        return std::string(shown ? shown : "");
    };
    EXPECT_EQ(page->portField().get_text(), "");
    EXPECT_EQ(placeholder(), "0 = auto");
    page->portField().set_value(8123);
    EXPECT_EQ(rig.settings->localBridgePort(), 8123);
    EXPECT_EQ(page->portField().get_text(), "8123");
    // The page has to tell its own redraw from an edit by the user: the field shows 0 for -5, and
    // the setting must still hold -5 afterwards.
    rig.settings->setLocalBridgePort(-5);  // shown as 0, not written back
    EXPECT_EQ(page->portField().get_value_as_int(), 0);
    EXPECT_EQ(page->portField().get_text(), "");
    EXPECT_EQ(rig.settings->localBridgePort(), -5);
    // Emptied by the user, it reads back as 0.
    page->portField().set_value(9000);
    page->portField().set_text("");
    page->portField().update();
    EXPECT_EQ(rig.settings->localBridgePort(), 0);
    EXPECT_EQ(page->portField().get_text(), "");
}

TEST_F(BehaviorSettingsPageTest, SwitchingSyncOnPushesOnceAndSaysWhereTo) {
    show();
    EXPECT_EQ(page->syncStatus().line().tint, Theme::success);  // the in-memory store is there
    // Writes are compared with a starting count, since building the page may already have caused
    // some. Turning sync on adds one, and turning it off adds none.
    const int before = rig.sync->writes();
    page->syncRow().toggle().set_active(true);
    EXPECT_EQ(rig.sync->writes(), before + 1);
    page->syncRow().toggle().set_active(false);
    EXPECT_EQ(rig.sync->writes(), before + 1);

    // Signing out does not redraw the line by itself, so a setting is changed next to trigger it;
    // that setting's own row is checked along the way.
    rig.sync->setSignedIn(false);
    rig.settings->setAutoCommit(true);  // any change redraws the line
    EXPECT_EQ(page->syncStatus().line().tint, Theme::warning);
    EXPECT_TRUE(page->autoCommitRow().active());
}

TEST_F(BehaviorSettingsPageTest, CopyTokenPutsTheBridgesTokenOnTheClipboard) {
    rig.settings->setLocalBridgeEnabled(true);
    rig.bridge->start(0);
    show();
    ASSERT_TRUE(test::spinUntil([&] { return shown(page->runningBlock()); }));
    test::click(page->copyTokenButton());
    std::optional<std::string> copied;
    auto clipboard = page->get_clipboard();
    // GTK 4 hands out clipboard text only asynchronously, so the result is stored here and awaited
    // below before it is compared with the token.
    clipboard->read_text_async([&](const Glib::RefPtr<Gio::AsyncResult>& result) {
        copied = clipboard->read_text_finish(result);
    });
    ASSERT_TRUE(test::spinUntil([&] { return copied.has_value(); }));
    EXPECT_EQ(copied, rig.bridge->token());
}

}  // namespace
}  // namespace qv
