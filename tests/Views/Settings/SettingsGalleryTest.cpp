#include <gtest/gtest.h>

#include <functional>

#include "Support/Ui/Gallery.h"
#include "Views/Settings/SettingsLineView.h"
#include "Views/Settings/SettingsSection.h"
#include "Views/Settings/SettingsTestRig.h"
#include "Views/Settings/SettingsToggleRow.h"
#include "Views/Settings/SettingsView.h"
#include "Views/Shared/Layout.h"

namespace qv {
namespace {

// Room for the strip and the tallest page, so every page shows whole (or scrolled at its cap).
const std::vector<test::GallerySize> kWindow{{SettingsView::kWidth, 720}};

// An on-device model that is there.
class ReadyModel final : public OnDeviceModel {
public:
    OnDeviceAvailability availability() const override { return OnDeviceAvailability::Available; }
    Task<Result<std::string>> respond(std::string, std::string, Cancellable) override {
        co_return std::string();
    }
};

struct Shot {
    const char* name;
    SettingsTab tab;
    std::function<void(test::SettingsTestRig&)> prepare;
};

TEST(SettingsGallery, EveryTabInItsStates) {
    test::FakeServer feed;
    const Shot shots[] = {
        {"settings-github-empty", SettingsTab::GitHub, [](auto&) {}},
        {"settings-github-accounts", SettingsTab::GitHub,
         [](test::SettingsTestRig& rig) {
             GitHubCredential work{Uuid::generate(), "Work", "octo"};
             GitHubCredential lost{Uuid::generate(), "Old laptop", std::nullopt};
             rig.secrets->put("github.token", "x");
             rig.secrets->put(Keychain::githubTokenKey(work.id), "x");
             rig.settings->setGithubAccounts({work, lost});
         }},
        {"settings-github-scrolling", SettingsTab::GitHub,
         [](test::SettingsTestRig& rig) {
             std::vector<GitHubCredential> many;
             for (int i = 0; i < 12; ++i)
                 many.push_back({Uuid::generate(), "Client", std::nullopt});
             rig.settings->setGithubAccounts(many);
         }},
        {"settings-provider-openai", SettingsTab::Provider, [](auto&) {}},
        {"settings-provider-custom-warning", SettingsTab::Provider,
         [](test::SettingsTestRig& rig) {
             rig.settings->setProviderID("custom");
             rig.settings->setCustomBaseURL("http://192.0.2.1/v1");
             rig.settings->setCustomModel("llama-3");
             rig.settings->setSmartRouting(true);
         }},
        {"settings-provider-ondevice", SettingsTab::Provider,
         [](test::SettingsTestRig& rig) { rig.settings->setProviderID("ondevice"); }},
        {"settings-behavior-off", SettingsTab::Behavior,
         [](test::SettingsTestRig& rig) { rig.settings->setNotificationSoundsEnabled(false); }},
        {"settings-behavior-bridge-running", SettingsTab::Behavior,
         [](test::SettingsTestRig& rig) {
             rig.settings->setThemeMode(ThemeMode::Dark);
             rig.settings->setCloudSyncEnabled(true);
             rig.settings->setLocalBridgeEnabled(true);
             rig.bridge->start(0);
         }},
        {"settings-ondevice-unavailable", SettingsTab::OnDevice, [](auto&) {}},
        {"settings-ondevice-available", SettingsTab::OnDevice,
         [](test::SettingsTestRig& rig) {
             rig.onDevice = std::make_shared<ReadyModel>();
             rig.settings->setPreferOnDevice(true);
         }},
        {"settings-about-release", SettingsTab::About,
         [&feed](test::SettingsTestRig& rig) {
             feed.enqueue(test::FakeResponse::json(
                 200,
                 "{\"version\":\"9.0.0\",\"url\":\"https://example.com/Quorvane.zip\","
                 "\"notes\":\"A faster agent and a calmer settings window.\",\"sha256\":\"" +
                     std::string(64, 'a') + "\"}"));
             rig.settings->setUpdateFeedURL(feed.url("/qv-update.json"));
             test::runUntilDone(rig.updater->check(rig.settings->updateFeedURL(), true));
         }},
        {"settings-about-error", SettingsTab::About,
         [](test::SettingsTestRig& rig) {
             rig.settings->setUpdateFeedURL("not a feed");
             test::runUntilDone(rig.updater->check(rig.settings->updateFeedURL(), true));
         }},
    };
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        test::SettingsTestRig rig;
        shot.prepare(rig);
        test::SettingsTestRig::settle();
        auto files = test::renderGallery(
            shot.name,
            [&] {
                auto* view = Gtk::make_managed<SettingsView>(rig.controller());
                view->selectTab(shot.tab);
                view->set_valign(Gtk::Align::START);
                return view;
            },
            kWindow);
        EXPECT_EQ(files.size(), 2u);
        rig.bridge->stop();
    }
}

// A page too short for the window's least height, built from the page components alone.
TEST(SettingsGallery, ComponentsOnAShortPage) {
    auto files = test::renderGallery(
        "settings-components-short",
        [] {
            auto* page = layout::make<SettingsPage>();
            auto* section = Gtk::make_managed<SettingsSection>("Accounts", std::size_t{0},
                                                               "A footnote under the card.");
            section->card().append(*Gtk::make_managed<SettingsToggleRow>(
                "A setting", std::string("What the setting does, in a line of detail.")));
            section->card().append(*Gtk::make_managed<SettingsRowDivider>());
            section->card().append(*Gtk::make_managed<SettingsLineView>(
                SettingsLineView::Kind::Status,
                SettingsLine{"A status line.", "checkmark.circle.fill", Theme::success}));
            section->card().append(*Gtk::make_managed<SettingsLineView>(
                SettingsLineView::Kind::Note,
                SettingsLine{"A note without a symbol.", std::nullopt, Theme::secondaryText}));
            page->content().append(*section);
            page->set_size_request(SettingsView::kWidth, -1);
            page->set_valign(Gtk::Align::START);
            return page;
        },
        {{SettingsView::kWidth, 400}});
    EXPECT_EQ(files.size(), 2u);
}

}  // namespace
}  // namespace qv
