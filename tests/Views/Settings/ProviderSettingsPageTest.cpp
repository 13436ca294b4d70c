#include "Views/Settings/ProviderSettingsPage.h"

#include <gtest/gtest.h>

#include "DesignSystem/Components/LinkOpener.h"
#include "Providers/OpenAICompatibleProvider.h"
#include "Support/Ui/Links.h"
#include "Views/Settings/SettingsTestRig.h"
#include "Views/Shared/Layout.h"

namespace qv {
namespace {

class ProviderSettingsPageTest : public ::testing::Test {
protected:
    void show() {
        page = layout::make<ProviderSettingsPage>(rig.controller()->provider());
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
    bool shown(Gtk::Widget& widget) { return test::shownWithin(widget, *page); }
    ProviderChip& chip(const std::string& id) {
        for (auto& chip : page->chips()) {
            if (chip->provider().id == id) return *chip;
        }
        throw std::runtime_error("no chip " + id);
    }
    std::vector<std::string> pickerLabels() {
        std::vector<std::string> labels;
        for (const auto& choice : page->modelPicker().choices()) labels.push_back(choice.label);
        return labels;
    }

    test::SettingsTestRig rig;
    Gtk::Window window;
    // The window's child, gone with it.
    ProviderSettingsPage* page = nullptr;
};

TEST_F(ProviderSettingsPageTest, SectionsFollowTheChosenProvider) {
    struct Case {
        const char* id;
        bool custom;
        bool key;
        std::string keyLabel;
        bool link;
        std::vector<std::string> models;
    };
    const Case cases[] = {
        {"openai",
         false,
         true,
         "OpenAI API Key",
         true,
         {"Default (gpt-4o)", "gpt-4o", "gpt-4o-mini", "o3-mini"}},
        {"deepseek",
         false,
         true,
         "DeepSeek API Key",
         true,
         {"Default (V4 Flash)", "V4 Pro", "V4 Flash"}},
        {"custom", true, true, "API Key", false, {"Default (gpt-4o)"}},
        {"ondevice", false, false, "", false, {"Default (System Model)", "System Model"}},
        {"a-retired-provider", false, true, "API Key", false, {"Default (auto)"}},
    };
    show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        rig.settings->setProviderID(c.id);
        test::SettingsTestRig::settle();
        std::size_t selected = 0;
        for (auto& each : page->chips()) {
            EXPECT_EQ(each->selected(), each->provider().id == c.id) << each->provider().id;
            selected += each->selected();
        }
        EXPECT_EQ(selected, std::string(c.id) == "a-retired-provider" ? 0u : 1u);
        EXPECT_EQ(shown(page->customSection()), c.custom);
        EXPECT_EQ(shown(page->keySection()), c.key);
        EXPECT_EQ(shown(page->onDeviceSection()), !c.key);
        if (c.key) {
            EXPECT_EQ(page->keyRow().header().label().raw(), c.keyLabel);
            EXPECT_EQ(shown(page->getKeyLink()), c.link);
        }
        EXPECT_EQ(pickerLabels(), c.models);
    }
    // The on-device section says why the model can't be used here.
    rig.settings->setProviderID("ondevice");
    test::SettingsTestRig::settle();
    EXPECT_EQ(page->onDeviceStatus().line().tint, Theme::warning);
}

// "Get a key" opens the provider's page over the settings window; when no browser takes it, the
// key's row says so under the field, as it says what became of a saved key.
TEST_F(ProviderSettingsPageTest, GetAKeyOpensTheProvidersPageOverTheWindow) {
    test::RecordedLinks links;
    rig.settings->setProviderID("anthropic");
    show();
    ASSERT_TRUE(shown(page->getKeyLink()));
    test::click(page->getKeyLink());
    ASSERT_EQ(links.urls(),
              std::vector<std::string>{"https://console.anthropic.com/settings/keys"});
    EXPECT_EQ(links.requests()[0].parent, window.gobj());
    EXPECT_FALSE(page->keyRow().hasFootnote());
    links.refuseLast();
    EXPECT_EQ(page->keyRow().footnote().raw(), link_opener::kOpenFailed);
}

TEST_F(ProviderSettingsPageTest, ChoosingAChipSavesAndShowsThatProvidersKey) {
    rig.secrets->put("apikey.anthropic", "sk-ant-stored");
    rig.settings->setProviderID("openai");
    rig.settings->setModel("o3-mini");
    show();
    EXPECT_EQ(page->modelPicker().selected(), "o3-mini");
    page->keyField().set_text("typed and dropped");

    test::click(chip("anthropic"));
    ASSERT_TRUE(test::spinUntil([&] { return page->keyField().get_text() == "sk-ant-stored"; }));
    EXPECT_EQ(rig.settings->providerID(), "anthropic");
    EXPECT_EQ(rig.settings->model(), "");
    EXPECT_EQ(page->modelPicker().selected(), "");
    EXPECT_TRUE(chip("anthropic").selected());

    page->modelPicker().choose("claude-opus-4-1");
    EXPECT_EQ(rig.settings->model(), "claude-opus-4-1");

    page->keyField().set_text("  sk-new \t");
    test::click(page->saveKeyButton());
    ASSERT_TRUE(
        test::spinUntil([&] { return rig.secrets->items().at("apikey.anthropic") == "sk-new"; }));
    EXPECT_EQ(page->keyField().get_text(), "  sk-new \t");  // nothing shown, text kept
    EXPECT_FALSE(page->keyRow().hasFootnote());

    // A pasted line break is refused under the field; the stored key stays.
    page->keyField().set_text("sk-pasted\n");
    test::click(page->saveKeyButton());
    EXPECT_EQ(page->keyRow().footnote(),
              "The API key contains a line break or another control character. Paste it again "
              "without it.");
    test::waitFor(
        [&] {
            auto it = rig.secrets->items().find("apikey.anthropic");
            return it != rig.secrets->items().end() && it->second == "sk-new";
        },
        "the new key in the keyring");
    EXPECT_EQ(rig.secrets->items().at("apikey.anthropic"), "sk-new");
    page->keyField().set_text("sk-newer");
    test::click(page->saveKeyButton());
    EXPECT_FALSE(page->keyRow().hasFootnote());
    EXPECT_EQ(rig.secrets->blockingCalls(), 0);
}

TEST_F(ProviderSettingsPageTest, TheCustomEndpointWarnsAboutAnAddressTheKeyMustNotGoTo) {
    rig.settings->setProviderID("custom");
    show();
    EXPECT_FALSE(shown(page->baseURLWarning()));
    const std::pair<const char*, bool> cases[] = {
        {"http://192.0.2.1/v1", true},
        {"https://models.example.com/v1", false},
        {"ftp://models.example.com/v1", true},
        {"http://127.0.0.1:11434/v1", false},
    };
    for (const auto& [url, warns] : cases) {
        SCOPED_TRACE(url);
        page->baseURLField().set_text(url);
        EXPECT_EQ(rig.settings->customBaseURL(), url);  // every keystroke is the setting
        EXPECT_EQ(shown(page->baseURLWarning()), warns);
        if (warns) {
            EXPECT_EQ(page->baseURLWarning().text(), OpenAICompatibleProvider::kInsecureBaseURL);
            EXPECT_EQ(page->baseURLWarning().line().tint, Theme::danger);
        }
    }
    page->customModelField().set_text("qwen_coder");
    EXPECT_EQ(rig.settings->customModel(), "qwen_coder");
    EXPECT_EQ(pickerLabels(), (std::vector<std::string>{"Default (qwen_coder)", "qwen_coder"}));
}

TEST_F(ProviderSettingsPageTest, SmartRoutingAndItsStrategy) {
    show();
    EXPECT_FALSE(shown(page->strategyRow()));
    page->routingRow().toggle().set_active(true);
    EXPECT_TRUE(rig.settings->smartRouting());
    EXPECT_TRUE(shown(page->strategyRow()));
    EXPECT_EQ(page->strategyRow().footnote(), "Prefer the best code-editing model.");

    page->strategyPicker().segment(0).set_active(true);
    EXPECT_EQ(rig.settings->routingStrategy(), RoutingStrategy::Budget);
    EXPECT_EQ(page->strategyRow().footnote(), "Prefer the cheapest capable model.");

    page->routingRow().toggle().set_active(false);
    EXPECT_FALSE(shown(page->strategyRow()));
    EXPECT_EQ(rig.settings->routingStrategy(), RoutingStrategy::Budget);  // kept for later
}

}  // namespace
}  // namespace qv
