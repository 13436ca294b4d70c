/*
 * Works the add-site sheet and the deployment sheet through their fields and buttons, and checks
 * both what they show and what reaches the settings and the keychain. Tokens, accounts and hooks
 * that a sheet should find from the start are stored in the world before the fixture's open()
 * builds the controller and the sheet. Some effects must show straight after a click or a choice
 * and are checked directly. Others, such as loading repositories, saving a site or running a
 * trigger, end later, so the tests spin the main loop until the result appears.
 */
#include <gtest/gtest.h>

#include "Controllers/Shared/TokenPresence.h"
#include "Controllers/Shell/ShellTestKit.h"
#include "Services/Deploy/DeploymentService.h"
#include "Support/FakeServer.h"
#include "Support/RunUntilDone.h"
#include "Support/Ui/Links.h"
#include "Views/Shared/ChoiceMenuButton.h"
#include "Views/Shared/Layout.h"
#include "Views/Sites/AddSiteSheet.h"
#include "Views/Sites/DeploymentSheet.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::FakeRequest;
using test::FakeResponse;
using test::FakeServer;

// Emitting the signal runs the handlers even when the button is insensitive, so whether a user
// could press it has to be checked separately with get_sensitive().
void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

// The two repositories differ on purpose. The first has a homepage, so it is listed by that host,
// "blog.example"; the second has none and falls back to its name, "shop". Only the second has a
// branch other than "main", which shows that the branch is taken from the pick.
constexpr const char* kRepos =
    R"([{"id":1,"name":"blog","full_name":"ana/blog","owner":{"login":"ana"},)"
    R"("default_branch":"main","homepage":"https://blog.example/","private":false},)"
    R"({"id":2,"name":"shop","full_name":"ana/shop","owner":{"login":"ana"},)"
    R"("default_branch":"trunk","private":true}])";

// A sheet from layout::make is gone once it closes itself (as on saving); the test deletes it
// only when it is still there.
struct DeleteUnlessClosed {
    // Shared, because the deleter is copied into the unique_ptr while the destroy handler keeps
    // another reference. Both must see the same flag, and it has to outlive the sheet.
    std::shared_ptr<bool> closed = std::make_shared<bool>(false);
    void operator()(Gtk::Window* sheet) const {
        if (!*closed) delete sheet;
    }
};

class AddSiteSheetTest : public ::testing::Test {
protected:
    // Every test gets the repository list, so when a sheet shows none, the reason lies in its
    // tokens or accounts and not in a missing answer.
    void SetUp() override {
        server.route("GET", "/user/repos",
                     [](const FakeRequest&) { return FakeResponse::json(200, kRepos); });
    }

    // Put tokens and accounts into the world before calling this, unless the test is about a later
    // change.
    std::unique_ptr<AddSiteSheet, DeleteUnlessClosed> open() {
        auto tokens = TokenPresence::create(world.settings);
        // Waits until the stored tokens have been looked up, so the sheet does not open in a state
        // where it cannot yet tell whether one is missing.
        test::spinUntil([&] { return tokens->known(); });
        auto controller =
            AddSiteController::create({world.settings, tokens, server.url(), world.http});
        DeleteUnlessClosed deleter;
        std::unique_ptr<AddSiteSheet, DeleteUnlessClosed> sheet(
            layout::make<AddSiteSheet>(controller), deleter);
        // Captures the flag and not the sheet. When the sheet is destroyed the flag is set, and
        // the unique_ptr then leaves the pointer alone.
        sheet->signal_destroy().connect([closed = deleter.closed] { *closed = true; });
        // Runs the work that opening has queued, so the checks that follow see a settled sheet.
        test::drainMainLoop();
        return sheet;
    }

    test::ShellWorld world;
    FakeServer server;
};

TEST_F(AddSiteSheetTest, WithTheDefaultTokenTheListLoadsAndPickingFillsTheForm) {
    // The key of the default account's token. With it present the picker starts on that account
    // and the list loads without a choice.
    world.keychain->set("tok", "github.token");
    auto sheet = open();
    EXPECT_TRUE(sheet->showsAccountPicker());
    EXPECT_EQ(sheet->accountPicker().shownLabel(), "Default account");
    EXPECT_FALSE(sheet->showsTokenBanner());
    ASSERT_TRUE(test::spinUntil([&] { return sheet->repoRowTitles().size() == 2; }));
    EXPECT_EQ(sheet->repoRowTitles(), (std::vector<std::string>{"blog.example", "shop"}));
    EXPECT_TRUE(sheet->showsRepositoryList());

    // Rows are numbered as in the titles above: 0 is the blog, 1 the shop. The first pick also
    // turns the homepage's host into the site name.
    sheet->pickRow(0);
    EXPECT_EQ(sheet->nameField().get_text(), "blog.example");
    EXPECT_EQ(sheet->liveURLField().get_text(), "https://blog.example/");
    sheet->pickRow(1);
    EXPECT_EQ(sheet->ownerField().get_text(), "ana");
    EXPECT_EQ(sheet->branchField().get_text(), "trunk");
    // The live address of the first pick stays: the second has no homepage.
    EXPECT_EQ(sheet->liveURLField().get_text(), "https://blog.example/");
    EXPECT_TRUE(sheet->saveButton().get_sensitive());
}

TEST_F(AddSiteSheetTest, AccountsWithoutTokensShowTheBannerAndNoSelection) {
    // The account is known to the settings, but the keychain holds no token under its id.
    GitHubCredential work{Uuid::generate(), "Work", std::nullopt};
    world.settings->setGithubAccounts({work});
    auto sheet = open();
    EXPECT_TRUE(sheet->showsAccountPicker());
    // Nothing is chosen: the picker says what to choose instead of standing blank.
    EXPECT_EQ(sheet->accountPicker().shownLabel(), add_site_rules::kChooseAccount);
    EXPECT_TRUE(sheet->showsTokenBanner());
    // Nothing entered yet: the banner says what is missing, the list says nothing more.
    EXPECT_EQ(sheet->listMessage(), "");
    EXPECT_FALSE(sheet->showsRepositoryList());
    // Asked for the list, the sheet says why there is none.
    click(sheet->refreshButton());
    // The message follows the click later, so it is awaited and only then compared.
    ASSERT_TRUE(test::spinUntil([&] { return !sheet->listMessage().empty(); }));
    EXPECT_EQ(sheet->listMessage(), add_site_rules::kNoTokenForList);
    // The banner's link opens the tokens page over the sheet, through the program's one door.
    {
        // Recording lasts to the end of this block, which keeps it to the one link under test.
        test::RecordedLinks links;
        g_signal_emit_by_name(sheet->tokensPageLink().gobj(), "clicked");
        ASSERT_EQ(links.urls(), std::vector<std::string>{"https://github.com/settings/tokens"});
        EXPECT_EQ(links.requests()[0].parent, GTK_WINDOW(sheet->gobj()));
    }

    // The token is stored before the accounts are set. The announcement makes the cache look
    // again, and in the other order it could look before the token is there.
    world.keychain->set("tok-work", Keychain::githubTokenKey(work.id));
    world.settings->setGithubAccounts({work});  // announces the change; the cache refreshes
    sheet->accountPicker().choose(work.id.str());
    // Waited for, unlike a choice between accounts whose tokens are already known, because the
    // cache is still refreshing.
    ASSERT_TRUE(test::spinUntil([&] { return !sheet->showsTokenBanner(); }));
    ASSERT_TRUE(test::spinUntil([&] { return sheet->repoRowTitles().size() == 2; }));
}

TEST_F(AddSiteSheetTest, AStoredAccountWithATokenIsAskedForNotDeniedByTheBanner) {
    GitHubCredential work{Uuid::generate(), "Work", std::nullopt};
    GitHubCredential home{Uuid::generate(), "Home", std::nullopt};
    // Only "Work" gets a token, so the sheet has one account it could use and one it could not,
    // with neither chosen yet.
    world.keychain->set("tok-work", Keychain::githubTokenKey(work.id));
    world.settings->setGithubAccounts({work, home});
    auto sheet = open();
    sheet->set_default_size(600, 700);
    sheet->present();
    // A widget has no width until it has been laid out, which is why the sheet is presented at a
    // fixed size first.
    ASSERT_TRUE(test::spinUntil([&] { return sheet->accountPicker().get_width() > 0; }));
    test::drainMainLoop();
    EXPECT_EQ(sheet->accountPicker().shownLabel(), add_site_rules::kChooseAccount);
    // The value underneath is still "default" although the label asks for a choice, so current()
    // alone does not tell that an account was picked.
    EXPECT_EQ(sheet->accountPicker().current(), "default");
    // The words are on screen, not a bare button beside the banner.
    EXPECT_GT(sheet->accountPicker().get_width(), 120);
    EXPECT_FALSE(sheet->showsTokenBanner());
    // The one account with a token waits to be chosen: no red line says a token is missing.
    EXPECT_EQ(sheet->listMessage(), "");
    EXPECT_FALSE(sheet->showsRepositoryList());

    // An account without a token is chosen: now the banner and the line under it are right.
    sheet->accountPicker().choose(home.id.str());
    EXPECT_EQ(sheet->accountPicker().shownLabel(), "Home");
    EXPECT_TRUE(sheet->showsTokenBanner());
    ASSERT_TRUE(test::spinUntil([&] { return !sheet->listMessage().empty(); }));
    EXPECT_EQ(sheet->listMessage(), add_site_rules::kNoTokenForList);
    sheet->accountPicker().choose(work.id.str());
    // Checked without waiting: this token was known before the sheet opened, so the choice alone
    // must take the banner away.
    EXPECT_FALSE(sheet->showsTokenBanner());
    ASSERT_TRUE(test::spinUntil([&] { return sheet->repoRowTitles().size() == 2; }));
}

TEST_F(AddSiteSheetTest, WithoutAnyAccountTheNoAccountsTextReplacesThePicker) {
    // Nothing is stored beforehand, so there are neither accounts nor tokens and the picker would
    // have nothing to list.
    auto sheet = open();
    EXPECT_FALSE(sheet->showsAccountPicker());
    EXPECT_TRUE(sheet->showsTokenBanner());
    // It names the place accounts are added, the only one there is, and is no warning: nothing
    // has been entered yet.
    EXPECT_TRUE(sheet->noAccountsNote().get_visible());
    EXPECT_EQ(sheet->noAccountsNote().get_text(),
              "No GitHub accounts yet. Add one in Settings \u2192 GitHub.");
    EXPECT_FALSE(sheet->noAccountsNote().has_css_class("qv-warning-text"));
    // The note and the banner say it once each; no red line under them repeats it.
    EXPECT_EQ(sheet->listMessage(), "");
}

TEST_F(AddSiteSheetTest, TheHookFieldAndItsHelpFollowTheHost) {
    auto sheet = open();
    // Going through the whole list of types covers a type added to it later. The expected
    // visibility comes from the same rule function the program has, so this tests that the sheet
    // follows the rule, not which hosts the rule names.
    for (DeploymentType type : kAllDeploymentTypes) {
        SCOPED_TRACE(rawValue(type));
        sheet->deploymentPicker().choose(std::string(rawValue(type)));
        EXPECT_EQ(sheet->controller().form().deployment, type);
        const bool hookHost = add_site_rules::showsHookField(type);
        EXPECT_EQ(sheet->showsHookField(), hookHost);
        if (hookHost) {
            EXPECT_EQ(sheet->hookHelpTitle(), "Deploy hook for " + std::string(rawValue(type)));
        }
    }
}

TEST_F(AddSiteSheetTest, AccentChipsChooseOneColourOrAuto) {
    auto sheet = open();
    // Chip -1 stands for Auto, which the form keeps as no colour at all. Chips from 0 up are
    // colours, and number 2 gives #34C759.
    EXPECT_TRUE(sheet->accentChip(-1).get_active());
    sheet->accentChip(2).set_active(true);
    EXPECT_EQ(sheet->controller().form().accentHex, std::optional<std::string>("#34C759"));
    EXPECT_FALSE(sheet->accentChip(-1).get_active());
    sheet->accentChip(-1).set_active(true);
    EXPECT_EQ(sheet->controller().form().accentHex, std::nullopt);
    // Exclusion is checked in both directions, since a colour must release Auto and Auto must
    // release the colour.
    EXPECT_FALSE(sheet->accentChip(2).get_active());
}

TEST_F(AddSiteSheetTest, SavingShowsWhatStopsItOrAddsTheSiteAndCloses) {
    auto sheet = open();
    click(sheet->sourceButton(AddSiteSource::Manual));
    EXPECT_EQ(sheet->controller().form().source, AddSiteSource::Manual);
    EXPECT_FALSE(sheet->saveButton().get_sensitive());
    sheet->nameField().set_text("Blog");
    sheet->ownerField().set_text("https://gitlab.com/a/b");
    sheet->repoField().set_text("b");
    // Filled fields are enough to enable the button. That the owner is a web address is found out
    // only on saving, which then shows the problem and adds no site.
    EXPECT_TRUE(sheet->saveButton().get_sensitive());
    click(sheet->saveButton());
    EXPECT_EQ(sheet->problemsText(), add_site_rules::kWebAddress);
    EXPECT_TRUE(world.settings->workspaces().empty());

    sheet->ownerField().set_text("ana");
    // An emptied branch does not stop saving; the site is stored with "main".
    sheet->branchField().set_text("");
    click(sheet->saveButton());
    // Saving ends after the click returns, so the new site is awaited before its fields are read.
    ASSERT_TRUE(test::spinUntil([&] { return world.settings->workspaces().size() == 1; }));
    EXPECT_EQ(world.settings->workspaces()[0].gitBranch, "main");
    EXPECT_FALSE(sheet->get_visible());
}

TEST_F(AddSiteSheetTest, AHiddenHookNeverBlocksSavingAndTheRulesEditorKeepsItsHeight) {
    auto sheet = open();
    click(sheet->sourceButton(AddSiteSource::Manual));
    sheet->nameField().set_text("Blog");
    sheet->ownerField().set_text("ana");
    sheet->repoField().set_text("blog");
    sheet->deploymentPicker().choose(std::string(rawValue(DeploymentType::Netlify)));
    // An http address breaks the hook rule, but it counts only while the chosen host shows the
    // field.
    sheet->hookField().set_text("http://hooks.example/h");
    // Shown, the hook is checked.
    click(sheet->saveButton());
    EXPECT_EQ(sheet->problemsText(), add_site_rules::kBadHook);
    EXPECT_TRUE(world.settings->workspaces().empty());

    // Many lines of rules scroll inside the editor; it stays 70 high.
    std::string rules;
    // Thirty lines are far taller than the 70 the frame may take, so an editor that grew with its
    // text would fail the check below.
    for (int i = 0; i < 30; ++i) rules += "Rule " + std::to_string(i) + "\n";
    sheet->rulesField().get_buffer()->set_text(rules);
    sheet->present();
    ASSERT_TRUE(test::spinUntil([&] { return sheet->rulesFrame().get_height() > 0; }));
    // The first layout may not be the final one, so this gives the height time to settle. If it
    // does not reach 70, the expectation after it reports the height it has.
    test::spinUntil([&] { return sheet->rulesFrame().get_height() == 70; });
    EXPECT_EQ(sheet->rulesFrame().get_height(), 70);

    // Hidden by another host, it no longer stops saving, and an unsafe hook is not kept.
    sheet->deploymentPicker().choose(std::string(rawValue(DeploymentType::GithubPages)));
    EXPECT_FALSE(sheet->showsHookField());
    click(sheet->saveButton());
    ASSERT_TRUE(test::spinUntil([&] { return world.settings->workspaces().size() == 1; }));
    // The hook is filed under the site's id, so the key can be built only once the site has been
    // saved.
    EXPECT_EQ(world.keychain->get(DeploymentService::hookKey(world.settings->workspaces()[0].id)),
              std::nullopt);
    // The text must come back exactly, including the newline after the last rule.
    EXPECT_EQ(world.settings->workspaces()[0].customRules, rules);
}

class DeploymentSheetTest : public ::testing::Test {
protected:
    // The controller gets the fixture's site, so a test can use site.id to store a hook before
    // opening and to look one up afterwards.
    std::unique_ptr<DeploymentSheet> open(DeploymentType type) {
        site.deployment = type;
        site.gitOwner = "ana";
        site.gitRepo = "blog";
        auto controller = DeploymentController::create({world.keychain, world.http, 5s}, site);
        // A plain unique_ptr is enough here: these tests go on reading the sheet after saving a
        // hook, so it does not close itself and is still there to delete.
        std::unique_ptr<DeploymentSheet> sheet(layout::make<DeploymentSheet>(controller));
        test::drainMainLoop();
        return sheet;
    }

    // Waits for any banner text, so it needs an empty banner to begin with; with an old one
    // showing it would return at once. A failed assertion leaves only this helper, and the calling
    // test goes on.
    void trigger(DeploymentSheet& sheet) {
        click(sheet.triggerButton());
        ASSERT_TRUE(test::spinUntil([&] { return !sheet.bannerText().empty(); }));
    }

    test::ShellWorld world;
    SiteWorkspace site;
};

TEST_F(DeploymentSheetTest, HostsWithoutHooksExplainWhyAndReportSuccess) {
    struct Case {
        DeploymentType type;
        const char* note;
        const char* banner;
    } cases[] = {
        {DeploymentType::GithubPages,
         "GitHub Pages rebuilds automatically on push — no hook needed.",
         "This host rebuilds automatically on push."},
        {DeploymentType::SshFtp,
         "SSH/SFTP has no automation here — sync your build to the server manually.",
         "No auto-deploy — sync the change to your server manually."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        auto sheet = open(c.type);
        EXPECT_FALSE(sheet->showsHookForm());
        EXPECT_EQ(sheet->noteText(), c.note);
        // With no hook to call, the trigger just explains how the host is updated, and that counts
        // as success.
        trigger(*sheet);
        EXPECT_EQ(sheet->bannerText(), c.banner);
        EXPECT_TRUE(sheet->bannerIsSuccess());
    }
}

TEST_F(DeploymentSheetTest, HookHostsWarnWithoutAHookAndRefuseAPlainAddress) {
    auto sheet = open(DeploymentType::Netlify);
    EXPECT_TRUE(sheet->showsHookForm());
    EXPECT_EQ(sheet->noteText(), "");
    // No hook is stored for this site, so the trigger has nothing to call. On a host that uses
    // hooks this is reported as a failure, unlike on the hosts above.
    trigger(*sheet);
    EXPECT_EQ(sheet->bannerText(), "Add a deploy hook URL to trigger rebuilds from here.");
    EXPECT_FALSE(sheet->bannerIsSuccess());

    sheet->hookField().set_text("http://example.com/h");
    click(sheet->saveHookButton());
    EXPECT_EQ(sheet->hookProblemText(), "The deploy hook URL must start with https://.");
    test::spinFor(20ms);  // a window for a wrong write to show in
    EXPECT_EQ(world.keychain->get(DeploymentService::hookKey(site.id)), std::nullopt);
    EXPECT_FALSE(sheet->bannerText().empty());  // a refused save leaves the banner

    sheet->hookField().set_text("https://hooks.example/1");
    click(sheet->saveHookButton());
    // An accepted save clears the old banner, and that is the sign waited for. The earlier
    // complaint about the address must be gone as well.
    ASSERT_TRUE(test::spinUntil([&] { return sheet->bannerText().empty(); }));
    EXPECT_EQ(sheet->hookProblemText(), "");
}

TEST_F(DeploymentSheetTest, TheSpinnerStandsInForTheTriggerLabelWhileATriggerRuns) {
    FakeServer hooks;
    hooks.route("POST", "/hook", [](const FakeRequest&) { return FakeResponse::text(200, "ok"); });
    // Written straight to the keychain and before opening, so the address does not pass through
    // the field and its https check.
    world.keychain->set(hooks.url("/hook"), DeploymentService::hookKey(site.id));
    auto sheet = open(DeploymentType::Netlify);
    // What the trigger shows, in order.
    auto shown = [&] {
        // Walks the direct children of the button's content and lists the visible ones. Hidden
        // children are skipped because the content may keep the spinner and the label together and
        // switch between them. A label is listed by its text, and other kinds of widget are left
        // out.
        std::vector<std::string> kinds;
        for (auto* child = sheet->triggerButton().get_child()->get_first_child(); child;
             child = child->get_next_sibling()) {
            if (!child->get_visible()) continue;
            if (dynamic_cast<Gtk::Spinner*>(child)) {
                kinds.emplace_back("spinner");
            } else if (dynamic_cast<Gtk::Image*>(child)) {
                kinds.emplace_back("symbol");
            } else if (auto* label = dynamic_cast<Gtk::Label*>(child)) {
                kinds.emplace_back(label->get_text());
            }
        }
        return kinds;
    };
    const std::vector<std::string> idle = {"symbol", "Trigger Deploy"};
    EXPECT_EQ(shown(), idle);

    click(sheet->triggerButton());
    // Read before the main loop runs again, so the click itself must swap the content. Spinning
    // first could let the trigger finish and miss the spinner.
    EXPECT_EQ(shown(), std::vector<std::string>{"spinner"});
    // Insensitive while it runs, so a user cannot start a second trigger on top of the first.
    EXPECT_FALSE(sheet->triggerButton().get_sensitive());

    ASSERT_TRUE(test::spinUntil([&] { return !sheet->bannerText().empty(); }));
    EXPECT_TRUE(sheet->bannerIsSuccess());
    // The idle content must return in full and in the same order, with the button usable again.
    EXPECT_EQ(shown(), idle);
    EXPECT_TRUE(sheet->triggerButton().get_sensitive());
}

}  // namespace
}  // namespace qv
