/*
 * Drives the settings window and its pages through the GTK main loop, over the doubles the test
 * rig supplies. Two plain tests cover a page's measured height and the tab strip's reduced-motion
 * class without opening a window. The others share a fixture: open() builds a window on a new
 * controller and choose() switches tabs, and both wait for a laid-out page and then drain queued
 * work, so that assertions read settled widgets. The last test fills the rig before open(), so
 * that the pages load those values and not the defaults.
 */
#include "Views/Settings/SettingsWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "Platform/Core/Files.h"
#include "Support/Ui/Keys.h"
#include "Support/Ui/Owned.h"
#include "Views/Settings/AboutSettingsPage.h"
#include "Views/Settings/BehaviorSettingsPage.h"
#include "Views/Settings/GitHubSettingsPage.h"
#include "Views/Settings/OnDeviceSettingsPage.h"
#include "Views/Settings/ProviderSettingsPage.h"
#include "Views/Settings/SettingsTestRig.h"
#include "Views/Shared/Layout.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

// The page's height for content of a given height, as the window lays it out at its width.
int pageHeightFor(SettingsPage& page, Gtk::Widget& filler, int contentHeight) {
    filler.set_size_request(-1, contentHeight - 40);  // the column's insets: 16 above, 24 below
    int minimum = 0, natural = 0, minimumBaseline = -1, naturalBaseline = -1;
    // Height is asked for at a fixed width because wrapped content grows taller as it narrows.
    // Only the natural height is compared; the minimum is read because measure() returns both.
    page.measure(Gtk::Orientation::VERTICAL, SettingsView::kWidth, minimum, natural,
                 minimumBaseline, naturalBaseline);
    return natural;
}

// One page is measured again and again, so a height remembered from earlier content would show.
// The final 200 comes after 2000 to check that tall content leaves nothing behind.
TEST(SettingsPageTest, EveryPageIsOneHeightWhateverItsContent) {
    test::Owned page(layout::make<SettingsPage>());
    Gtk::Box filler;
    page->content().append(filler);
    for (const int content : {120, 300, 450, 620, 621, 2000, 200}) {
        EXPECT_EQ(pageHeightFor(*page, filler, content), SettingsPage::kHeight) << content;
    }
}

// Pressed tab buttons shrink a little, except when the user asks for less motion.
TEST(SettingsTabStripTest, PressScaleFollowsReducedMotion) {
    // These settings are shared by the whole process, so the value found here is put back at the
    // end; otherwise later tests would run with animations forced on.
    auto settings = Gtk::Settings::get_default();
    const bool animations = settings->property_gtk_enable_animations().get_value();
    // The strip exists before the setting changes, so turning animations back on must reach a
    // living widget, not just be read when one is built.
    SettingsTabStrip strip;
    settings->property_gtk_enable_animations() = false;
    EXPECT_TRUE(strip.has_css_class("qv-reduce-motion"));
    settings->property_gtk_enable_animations() = true;
    EXPECT_FALSE(strip.has_css_class("qv-reduce-motion"));
    settings->property_gtk_enable_animations() = animations;
}

class SettingsWindowTest : public ::testing::Test {
protected:
    // An ASSERT that fails in this helper or in choose() returns from the helper alone; the test
    // body carries on, with the failure recorded.
    void open() {
        window = std::make_unique<SettingsWindow>(rig.controller());
        window->present();
        ASSERT_TRUE(test::spinUntil([&] { return window->page().get_height() > 0; }));
        test::SettingsTestRig::settle();
    }
    void choose(SettingsTab tab) {
        // Activating the toggle takes the same path as a user's choice of tab. The window may
        // replace its page in response, so a page pointer taken before this call must be fetched
        // again.
        window->tabStrip().button(tab).set_active(true);
        ASSERT_TRUE(test::spinUntil([&] { return window->page().get_height() > 0; }));
        test::SettingsTestRig::settle();
    }
    // Runs while the rig is still alive, so work queued by the closing window is drained before
    // the services it may use are destroyed. A test that never opened a window has nothing to
    // close.
    void TearDown() override {
        if (!window) return;
        window->hide();
        window.reset();
        test::SettingsTestRig::settle();
    }

    // Declared before the window so that it is destroyed after it: members go in reverse order.
    test::SettingsTestRig rig;
    std::unique_ptr<SettingsWindow> window;
};

// Whether assistive tools see the selection is read over the accessibility bus by the end-to-end
// scenarios; this run has no accessibility backend.
TEST_F(SettingsWindowTest, EachTabShowsAFreshPageAndMarksItsButton) {
    open();
    EXPECT_EQ(window->tab(), SettingsTab::GitHub);
    EXPECT_EQ(window->get_title(), "GitHub");
    EXPECT_EQ(window->page().get_width(), SettingsView::kWidth);

    auto* github = dynamic_cast<GitHubSettingsPage*>(&window->page());
    ASSERT_NE(github, nullptr);
    EXPECT_EQ(github->accountsSection().countText(), "0");
    // Typed but never submitted; the end of the test checks that this text does not survive the
    // changes of page.
    github->labelField().set_text("Work");
    github->tokenField().set_text("ghp_typed");

    for (const SettingsTabRow& row : settingsTabs()) {
        const SettingsTab tab = row.tab;
        SCOPED_TRACE(std::string(row.rawValue));
        choose(tab);
        EXPECT_EQ(window->tab(), tab);
        EXPECT_EQ(window->get_title().raw(), std::string(row.title));
        // Looks at every button, not just the chosen one, so a previous tab left active or still
        // styled as selected fails too.
        for (const SettingsTabRow& other : settingsTabs()) {
            Gtk::ToggleButton& button = window->tabStrip().button(other.tab);
            EXPECT_EQ(button.get_active(), other.tab == tab);
            EXPECT_EQ(button.has_css_class("qv-selected"), other.tab == tab);
        }
        Gtk::Widget* page = &window->page();
        switch (tab) {
            case SettingsTab::GitHub:
                EXPECT_NE(dynamic_cast<GitHubSettingsPage*>(page), nullptr);
                break;
            case SettingsTab::Provider:
                EXPECT_NE(dynamic_cast<ProviderSettingsPage*>(page), nullptr);
                break;
            case SettingsTab::Behavior:
                EXPECT_NE(dynamic_cast<BehaviorSettingsPage*>(page), nullptr);
                break;
            case SettingsTab::OnDevice:
                EXPECT_NE(dynamic_cast<OnDeviceSettingsPage*>(page), nullptr);
                break;
            case SettingsTab::About:
                EXPECT_NE(dynamic_cast<AboutSettingsPage*>(page), nullptr);
                break;
        }
        EXPECT_EQ(window->page().get_height(), SettingsPage::kHeight);
    }

    // Back on the first tab, nothing typed before is left.
    choose(SettingsTab::GitHub);
    // The earlier pointer belongs to a page that has since been replaced, so it is looked up anew
    // before use.
    github = dynamic_cast<GitHubSettingsPage*>(&window->page());
    ASSERT_NE(github, nullptr);
    EXPECT_EQ(github->labelField().get_text(), "");
    EXPECT_EQ(github->tokenField().get_text(), "");
    // The controller is checked as well as the entry, since an empty field could still hide a
    // token kept behind it.
    EXPECT_EQ(github->controller().newToken(), "");
}

// Escape and Ctrl+W ask the window to close, as its close button does; the request is refused
// here so that both keys are tried on one window.
TEST_F(SettingsWindowTest, EscapeAndCtrlWCloseIt) {
    open();
    int requests = 0;
    // The trailing false connects this handler ahead of the default one, and returning true ends
    // the emission there, so the window stays open for the next key.
    window->signal_close_request().connect(
        [&] {
            ++requests;
            return true;
        },
        false);
    // GdkModifierType{} means no modifier held. Spelling out the type gives both pairs the same
    // type, which the braced list needs.
    for (auto [key, modifiers] :
         {std::pair{GDK_KEY_Escape, GdkModifierType{}}, std::pair{GDK_KEY_w, GDK_CONTROL_MASK}}) {
        SCOPED_TRACE(gdk_keyval_name(key));
        const int before = requests;
        EXPECT_TRUE(test::pressKey(*window, key, modifiers));
        EXPECT_EQ(requests, before + 1);
    }
    // A plain W types into the page; it closes nothing.
    EXPECT_FALSE(test::pressKey(*window, GDK_KEY_w, GdkModifierType{}));
}

TEST_F(SettingsWindowTest, TheWindowKeepsOneHeightAcrossTabsAndContent) {
    open();
    // Taken on the first tab shown and used as the reference for the others, so no window height
    // is written into the test.
    const int height = window->get_height();
    EXPECT_EQ(window->page().get_height(), SettingsPage::kHeight);
    for (const SettingsTabRow& row : settingsTabs()) {
        SCOPED_TRACE(std::string(row.rawValue));
        choose(row.tab);
        // A resize can take several frames after the page is laid out, so the height is waited for
        // instead of being read once.
        ASSERT_TRUE(test::spinUntil([&] { return window->get_height() == height; }, 10s));
        EXPECT_EQ(window->page().get_height(), SettingsPage::kHeight);
    }
    choose(SettingsTab::GitHub);
    // More content than the page holds scrolls inside it.
    std::vector<GitHubCredential> accounts;
    // Enough rows to overflow the page. They go straight into the store, so the open page has to
    // pick up the change by itself.
    for (int i = 0; i < 14; ++i) accounts.push_back({Uuid::generate(), "Account", std::nullopt});
    rig.settings->setGithubAccounts(accounts);
    test::SettingsTestRig::settle();
    auto adjustment = window->page().get_vadjustment();
    // The scrollable range exceeding the visible part is what proves that the content overflows;
    // without this wait the height check below could pass before the rows were laid out.
    ASSERT_TRUE(test::spinUntil(
        [&] { return adjustment->get_upper() > adjustment->get_page_size(); }, 10s));
    EXPECT_EQ(window->get_height(), height);
    rig.settings->setGithubAccounts({});
    test::SettingsTestRig::settle();
    EXPECT_EQ(window->get_height(), height);
}

TEST_F(SettingsWindowTest, TheProviderChipsShowTheirWholeNames) {
    open();
    choose(SettingsTab::Provider);
    auto* page = dynamic_cast<ProviderSettingsPage*>(&window->page());
    ASSERT_NE(page, nullptr);
    // Fatal on a mismatch, which also guarantees that front() below has a chip to return.
    ASSERT_EQ(page->chips().size(), 12u);
    for (auto& chip : page->chips()) {
        SCOPED_TRACE(chip->provider().displayName);
        Gtk::Label& name = chip->nameLabel();
        EXPECT_EQ(name.get_text().raw(), chip->provider().displayName);
        Glib::RefPtr<Pango::Layout> text = name.get_layout();
        EXPECT_FALSE(text->is_ellipsized());
        int width = 0, height = 0;
        // The size the text needs is compared with the space the label was given, which catches
        // clipping that ellipsizing would not reveal.
        text->get_pixel_size(width, height);
        EXPECT_LE(width, name.get_width());
        EXPECT_LE(height, name.get_height());
        // One pixel of slack allows for a row width that does not divide evenly among the chips.
        EXPECT_NEAR(chip->get_width(), page->chips().front()->get_width(), 1);
    }
    EXPECT_EQ(window->page().get_width(), SettingsView::kWidth);
}

// Looking at the settings changes none of them and never waits on the keyring.
TEST_F(SettingsWindowTest, OpeningEveryTabWritesNothing) {
    // The values below include ones a page might be tempted to correct while loading: a model no
    // list has, a blank feed address, and port 70000, above the TCP limit of 65535. Any such
    // correction would show up as a write.
    rig.secrets->put("github.token", "ghp_default");
    rig.secrets->put("apikey.custom", "sk-custom");
    GitHubCredential work{Uuid::generate(), "Work", "octo"};
    rig.settings->setGithubAccounts({work});
    rig.settings->setProviderID("custom");
    rig.settings->setModel("a-model-no-list-has");
    rig.settings->setCustomBaseURL("http://192.0.2.1/v1");
    rig.settings->setSmartRouting(true);
    rig.settings->setThemeMode(ThemeMode::Dark);
    rig.settings->setNotificationSoundsEnabled(true);
    rig.settings->setErrorSound(NotificationSound::Submarine);
    rig.settings->setCloudSyncEnabled(true);
    rig.settings->setLocalBridgeEnabled(true);
    rig.settings->setLocalBridgePort(70000);
    rig.settings->setPreferOnDevice(true);
    rig.settings->setUpdateFeedURL("  ");
    test::SettingsTestRig::settle();
    // Brings the file up to date first, so that the copy read next already holds the whole setup.
    rig.settings->flush();
    const std::string file = files::read(rig.settings->file()).value();
    // The setup itself saved and wrote secrets, so the counters restart here. The sync store's
    // count is kept as a baseline instead.
    rig.saves = 0;
    rig.secrets->resetCounts();
    const int syncWrites = rig.sync->writes();

    open();
    for (const SettingsTabRow& row : settingsTabs()) choose(row.tab);
    // Goes back to two pages already visited, since building a page a second time must not write
    // either.
    choose(SettingsTab::Provider);
    choose(SettingsTab::GitHub);

    EXPECT_EQ(rig.saves, 0);
    // Forces out any save still pending; without it a late write would escape the comparison of
    // the file.
    rig.settings->flush();
    EXPECT_EQ(files::read(rig.settings->file()).value(), file);
    EXPECT_EQ(rig.secrets->blockingCalls(), 0);
    EXPECT_EQ(rig.secrets->writes(), 0);
    EXPECT_EQ(rig.sync->writes(), syncWrites);
    EXPECT_EQ(rig.settings->localBridgePort(), 70000);
}

}  // namespace
}  // namespace qv
