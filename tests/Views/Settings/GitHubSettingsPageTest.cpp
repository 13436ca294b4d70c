#include "Views/Settings/GitHubSettingsPage.h"

#include <gtest/gtest.h>

#include "Views/Settings/SettingsTestRig.h"
#include "Views/Shared/Layout.h"

namespace qv {
namespace {

using test::FakeResponse;

class GitHubSettingsPageTest : public ::testing::Test {
protected:
    void show() {
        page = layout::make<GitHubSettingsPage>(rig.controller()->gitHubAccounts());
        window.set_child(*page);
        window.present();
        test::SettingsTestRig::settle();
    }
    void TearDown() override {
        window.unset_child();
        page = nullptr;
        window.destroy();
        test::SettingsTestRig::settle();
    }
    std::vector<Gtk::Button*> buttonsLabelled(const std::string& label) {
        std::vector<Gtk::Button*> found;
        for (Gtk::Button* button : test::findAll<Gtk::Button>(page->rowsBox())) {
            if (button->get_label().raw() == label) found.push_back(button);
        }
        return found;
    }

    test::SettingsTestRig rig;
    Gtk::Window window;
    // The window's child, gone with it.
    GitHubSettingsPage* page = nullptr;
};

TEST_F(GitHubSettingsPageTest, TheAccountsCard) {
    show();
    EXPECT_EQ(page->accountsSection().countText(), "0");
    EXPECT_TRUE(test::showsText(page->rowsBox(),
                                "No GitHub accounts yet. Add one below to connect your sites."));

    GitHubCredential work{Uuid::generate(), "Work", "octo"};
    GitHubCredential lost{Uuid::generate(), "Old laptop", std::nullopt};
    rig.secrets->put("github.token", "ghp_default");
    rig.secrets->put(Keychain::githubTokenKey(work.id), "ghp_work");
    rig.settings->setGithubAccounts({work, lost});

    const std::vector<std::string> expected{"Default account",
                                            "Used by sites with no specific account",
                                            "Clear",
                                            "octo",
                                            "Personal access token stored",
                                            "Remove",
                                            "Old laptop",
                                            "Token missing",
                                            "Remove"};
    // The rows fill in as the keyring's answers arrive, one main-loop turn or more apart.
    test::waitFor(
        [&] {
            return page->accountsSection().countText() == "3" &&
                   test::shownTexts(page->rowsBox()) == expected;
        },
        "the accounts card's three rows with their keyring states");
    EXPECT_EQ(page->accountsSection().countText(), "3");
    EXPECT_EQ(test::shownTexts(page->rowsBox()), expected);
    EXPECT_EQ(test::findAll<SettingsRowDivider>(page->rowsBox()).size(), 2u);

    // Remove takes the row away at once and says so under the form.
    test::click(*buttonsLabelled("Remove").at(1));
    ASSERT_TRUE(test::spinUntil([&] { return page->accountsSection().countText() == "2"; }));
    ASSERT_TRUE(test::spinUntil([&] { return page->statusLine() != nullptr; }));
    EXPECT_EQ(page->statusLine()->text(), "Removed Old laptop.");
    test::click(*buttonsLabelled("Clear").at(0));
    ASSERT_TRUE(test::spinUntil([&] { return page->accountsSection().countText() == "1"; }));
    ASSERT_TRUE(
        test::spinUntil([&] { return page->statusLine()->text() == "Default token removed."; }));
    EXPECT_EQ(rig.secrets->blockingCalls(), 0);
}

TEST_F(GitHubSettingsPageTest, VerifyAndAddFromTheForm) {
    show();
    EXPECT_FALSE(page->verifyButton().get_sensitive());
    page->tokenField().set_text(" \t ");
    EXPECT_FALSE(page->verifyButton().get_sensitive());

    // Return in either field starts nothing.
    page->labelField().set_text("Work");
    page->tokenField().set_text("ghp_token");
    EXPECT_TRUE(page->verifyButton().get_sensitive());
    g_signal_emit_by_name(page->labelField().gobj(), "activate");
    g_signal_emit_by_name(page->tokenField().gobj(), "activate");
    test::SettingsTestRig::settle();
    EXPECT_TRUE(rig.github.requests().empty());

    FakeResponse refused = FakeResponse::json(401, "{\"message\":\"Bad credentials\"}");
    refused.delay = std::chrono::milliseconds(150);
    rig.github.enqueue(refused);
    test::click(page->verifyButton());
    ASSERT_TRUE(test::spinUntil([&] { return page->controller().verifying(); }));
    // Busy: the label is kept for its size but unseen, a spinner turns, no message shows.
    EXPECT_EQ(page->statusLine(), nullptr);
    EXPECT_FALSE(page->verifyButton().get_sensitive());
    ASSERT_TRUE(test::spinUntil([&] { return page->statusLine() != nullptr; }));
    EXPECT_EQ(page->statusLine()->text(), "GitHub error 401: {\"message\":\"Bad credentials\"}");
    EXPECT_EQ(page->statusLine()->line().tint, Theme::danger);
    EXPECT_EQ(page->labelField().get_text(), "Work");
    EXPECT_EQ(page->tokenField().get_text(), "ghp_token");

    FakeResponse user = FakeResponse::json(200, "{\"login\":\"octo\"}");
    user.headers.push_back({"X-OAuth-Scopes", "repo"});
    rig.github.enqueue(user);
    test::click(page->verifyButton());
    ASSERT_TRUE(test::spinUntil(
        [&] { return page->statusLine() && page->statusLine()->line().tint == Theme::success; }));
    EXPECT_EQ(page->statusLine()->text(), "Added octo \u2014 full repo access.");
    EXPECT_EQ(page->labelField().get_text(), "");
    EXPECT_EQ(page->tokenField().get_text(), "");
    EXPECT_FALSE(page->verifyButton().get_sensitive());
    EXPECT_EQ(page->accountsSection().countText(), "1");
    EXPECT_EQ(rig.settings->githubAccounts().at(0).label, "Work");
    EXPECT_EQ(rig.secrets->blockingCalls(), 0);
}

}  // namespace
}  // namespace qv
