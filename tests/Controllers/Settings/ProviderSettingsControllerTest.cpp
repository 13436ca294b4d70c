/*
 * Drives the AI provider tab's controller over a settings store whose keyring the test controls.
 * Plain settings are written and read back at once, through the controller or directly in the
 * store. Keys take a slower path: choosing a provider starts a background read, and its answer
 * comes back through signalKeyLoaded into the fixture's list. Tests therefore wait for an
 * announcement, or for the keyring to fall idle, before they judge a key. The cases that matter
 * most are late answers, text typed in the meantime and keys that must not be stored.
 */
#include "Controllers/Settings/ProviderSettingsController.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Controllers/Settings/OnDeviceTexts.h"
#include "Controllers/Settings/StatedOnDeviceModel.h"
#include "Platform/Core/Keychain.h"
#include "Providers/OpenAICompatibleProvider.h"
#include "Services/Settings/SettingsStore.h"
#include "Support/ControlledSecretStore.h"
#include "Support/RunUntilDone.h"
#include "Support/TempDir.h"

namespace qv {
namespace {

class ProviderSettingsControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_shared<SettingsStore>(dir / "settings.json",
                                                   std::make_shared<Keychain>(secrets),
                                                   dir / "production" / "settings.json");
        controller = ProviderSettingsController::create({.settings = settings});
        // Connected before the test body runs, so the list holds the announcements in the order
        // they came.
        controller->signalKeyLoaded().connect(
            [this](const std::string& text) { loaded.push_back(text); });
    }

    // Every keyring call made so far has answered and its answer has been taken in.
    bool keyringAnswered() {
        // Needed where no announcement is expected, such as after a save or a dropped read, since
        // the list of loaded keys would then give nothing to wait for.
        return test::waitFor([&] { return secrets->pending() == 0; }, "the keyring's answers");
    }

    // Keeps the picker's order, so one comparison checks the entries, their order and their
    // number.
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const ModelChoice& choice : controller->modelChoices()) out.push_back(choice.label);
        return out;
    }

    // Declared first and so destroyed last, after the store and the controller that work in it.
    test::TempDir dir;
    // Shared with the keychain inside the store, so a test can plant keys, hold back answers and
    // see what was really saved.
    std::shared_ptr<test::ControlledSecretStore> secrets =
        std::make_shared<test::ControlledSecretStore>();
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<ProviderSettingsController> controller;
    // A read that finds no stored key adds an entry as well, so the size counts finished loads
    // rather than keys.
    std::vector<std::string> loaded;
};

TEST_F(ProviderSettingsControllerTest, ModelPickerEntriesAndLabels) {
    struct Case {
        const char* provider;
        const char* customModel;
        std::vector<std::string> labels;
        std::string keyLabel;
        bool keyLink;
    };
    // The label of the first entry names the model that the default resolves to. A typed custom
    // model appears twice, once inside that label and once as a choice of its own. A provider id
    // that is no longer known still gets a usable picker, with "auto" as its one entry.
    const Case cases[] = {
        // A custom endpoint's default is the model typed for it, or the one it is asked for.
        {"custom", "", {"Default (gpt-4o)"}, "API Key", false},
        {"custom", "qwen_coder", {"Default (qwen_coder)", "qwen_coder"}, "API Key", false},
        {"deepseek", "", {"Default (V4 Flash)", "V4 Pro", "V4 Flash"}, "DeepSeek API Key", true},
        {"openai",
         "",
         {"Default (gpt-4o)", "gpt-4o", "gpt-4o-mini", "o3-mini"},
         "OpenAI API Key",
         true},
        {"retired-provider", "", {"Default (auto)"}, "API Key", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.provider);
        settings->setProviderID(c.provider);
        settings->setCustomModel(c.customModel);
        EXPECT_EQ(labels(), c.labels);
        // The default is stored as an empty model name, the same value chooseProvider writes when
        // it resets the model.
        EXPECT_EQ(controller->modelChoices().front().model, "");
        EXPECT_EQ(controller->keyLabel(), c.keyLabel);
        EXPECT_EQ(controller->keySourceURL().has_value(), c.keyLink);
    }
    // DeepSeek's short labels belong to DeepSeek only: the same ids elsewhere read as they are.
    EXPECT_EQ(ProviderSettingsController::modelLabel("opencode-go", "deepseek-v4-pro"),
              "deepseek-v4-pro");
    EXPECT_EQ(ProviderSettingsController::modelLabel("deepseek", "deepseek-v4-pro"), "V4 Pro");
}

TEST_F(ProviderSettingsControllerTest, BaseURLWarning) {
    // Plain http passes for the loopback hosts here, by number, by name or in IPv6 form, and https
    // passes for a remote host. Http to another machine, a different scheme or no scheme at all
    // brings the warning. An empty field has nothing to warn about.
    const std::pair<const char*, bool> cases[] = {
        {"", false},
        {"https://models.example.com/v1", false},
        {"http://127.0.0.1:11434/v1", false},
        {"http://localhost:8080/v1", false},
        {"http://[::1]:8080/v1", false},
        {"http://192.0.2.1/v1", true},
        {"ftp://models.example.com/v1", true},
        {"models.example.com/v1", true},
    };
    for (const auto& [url, warns] : cases) {
        SCOPED_TRACE(url);
        settings->setCustomBaseURL(url);
        // Compared with the provider's own constant, so the tab and the provider give the same
        // message.
        EXPECT_EQ(controller->baseURLWarning(),
                  warns ? std::optional<std::string>(OpenAICompatibleProvider::kInsecureBaseURL)
                        : std::nullopt);
    }
}

TEST_F(ProviderSettingsControllerTest, ChoosingAProviderResetsTheModelAndLoadsItsKey) {
    secrets->put("apikey.anthropic", "sk-ant");
    settings->setProviderID("openai");
    settings->setModel("o3-mini");
    // Unsaved text for openai: the switch of provider must drop it, and the check near the end
    // confirms that it never reached the keyring.
    controller->keyEdited("typed, never saved");

    controller->chooseProvider("anthropic");
    // The provider and the model change before the key arrives. The model is emptied because
    // o3-mini belongs to the provider just left.
    EXPECT_EQ(settings->providerID(), "anthropic");
    EXPECT_EQ(settings->model(), "");
    ASSERT_TRUE(test::spinUntil([&] { return !loaded.empty(); }));
    EXPECT_EQ(loaded, std::vector<std::string>{"sk-ant"});
    EXPECT_EQ(controller->key(), "sk-ant");

    // The chosen chip again: back to the default model.
    settings->setModel("claude-opus-4-1");
    controller->chooseProvider("anthropic");
    EXPECT_EQ(settings->model(), "");
    // Choosing the current provider is not skipped: it reads the key again, which makes the second
    // announcement.
    ASSERT_TRUE(test::spinUntil([&] { return loaded.size() == 2; }));

    controller->chooseProvider("gemini");  // no stored key
    // The missing key is announced too, so the field is emptied instead of still showing the key
    // of anthropic.
    ASSERT_TRUE(test::spinUntil([&] { return loaded.size() == 3; }));
    EXPECT_EQ(controller->key(), "");
    EXPECT_FALSE(secrets->items().contains("apikey.openai"));
    // A blocking read would hold up the calling thread until the keyring answered.
    EXPECT_EQ(secrets->blockingCalls(), 0);
}

TEST_F(ProviderSettingsControllerTest, TheNewestKeyReadWinsAndTypingIsKept) {
    secrets->put("apikey.openai", "sk-openai");
    secrets->put("apikey.gemini", "sk-gemini");
    // Holding the answers lets the test pick their order. It stays on for the second half, where
    // the read must still be out when the text is typed.
    secrets->hold(true);
    controller->chooseProvider("openai");
    controller->chooseProvider("gemini");
    // Both reads must have arrived before they are finished by position: 0 is the one for openai,
    // 1 the one for gemini.
    ASSERT_TRUE(test::spinUntil([&] { return secrets->waiting() == 2; }));
    secrets->finish(1);  // the newer read answers first
    ASSERT_TRUE(test::spinUntil([&] { return !loaded.empty(); }));
    // The older answer now comes last. If it were taken in, the field would show the openai key
    // under gemini, and a save could store it there.
    secrets->finish(0);
    ASSERT_TRUE(keyringAnswered());
    EXPECT_EQ(loaded, std::vector<std::string>{"sk-gemini"});
    EXPECT_EQ(controller->key(), "sk-gemini");

    // Text typed while a read is out stays.
    controller->loadKey();
    controller->keyEdited("sk-typed");
    secrets->finishAll();
    ASSERT_TRUE(keyringAnswered());
    EXPECT_EQ(controller->key(), "sk-typed");
    // The dropped answer is not announced either: the one entry is still that of the first half.
    EXPECT_EQ(loaded.size(), 1u);
}

TEST_F(ProviderSettingsControllerTest, SavingTheKey) {
    settings->setProviderID("openai");
    const std::string refusal =
        "The API key contains a line break or another control character. Paste it again without "
        "it.";
    // The rows run in order on one keyring and build on each other. The first stores sk-1, the
    // next two must leave it in place, and the last removes it. Spaces and tabs around a key are
    // trimmed, but a line break is refused even at the very end, where trimming could have hidden
    // it.
    struct Case {
        const char* typed;
        // What the keyring holds after the save; nullopt means there is no item at all.
        std::optional<std::string> stored;
        // The message saveKey returns; nullopt means the text was accepted.
        std::optional<std::string> refused;
    } cases[] = {
        {" \tsk-1 \t", "sk-1", std::nullopt},
        // A pasted line break would reach a header: refused, the stored key stays.
        {"sk-2\n", "sk-1", refusal},
        {"sk\r-3", "sk-1", refusal},
        {"  ", std::nullopt, std::nullopt},  // only spaces: the stored key goes
    };
    for (const Case& c : cases) {
        // Printed in escaped form, so that tabs and line breaks can be seen in a failure message.
        SCOPED_TRACE(testing::PrintToString(std::string(c.typed)));
        controller->keyEdited(c.typed);
        // A refusal is returned at once, while an accepted key is written in the background; hence
        // the wait before the keyring is inspected.
        EXPECT_EQ(controller->saveKey(), c.refused);
        ASSERT_TRUE(keyringAnswered());
        auto item = secrets->items().find("apikey.openai");
        EXPECT_EQ(item == secrets->items().end() ? std::nullopt
                                                 : std::optional<std::string>(item->second),
                  c.stored);
        EXPECT_EQ(controller->key(), c.typed);  // the field keeps what was typed
    }
    EXPECT_EQ(secrets->blockingCalls(), 0);
}

TEST_F(ProviderSettingsControllerTest, EachControlWritesItsSettingAndReadsItBack) {
    int changes = 0;
    controller->signalChanged().connect([&] { ++changes; });
    struct Case {
        const char* name;
        std::function<void()> act;
        // Looks in the store itself, whereas read asks the controller, so a value kept in just one
        // of the two places fails.
        std::function<bool()> stored;
        std::function<bool()> read;
    };
    const Case cases[] = {
        {"model", [&] { controller->setModel("gpt-5-mini"); },
         [&] { return settings->model() == "gpt-5-mini"; },
         [&] { return controller->model() == "gpt-5-mini"; }},
        {"base URL", [&] { controller->setCustomBaseURL("http://127.0.0.1:8080/v1"); },
         [&] { return settings->customBaseURL() == "http://127.0.0.1:8080/v1"; },
         [&] { return controller->customBaseURL() == "http://127.0.0.1:8080/v1"; }},
        {"custom model", [&] { controller->setCustomModel("qwen"); },
         [&] { return settings->customModel() == "qwen"; },
         [&] { return controller->customModel() == "qwen"; }},
        {"routing", [&] { controller->setSmartRouting(true); },
         [&] { return settings->smartRouting(); }, [&] { return controller->smartRouting(); }},
        {"strategy", [&] { controller->setRoutingStrategy(RoutingStrategy::Budget); },
         [&] { return settings->routingStrategy() == RoutingStrategy::Budget; },
         [&] { return controller->routingStrategy() == RoutingStrategy::Budget; }},
        {"provider", [&] { controller->chooseProvider("custom"); },
         [&] { return settings->providerID() == "custom"; },
         [&] { return controller->providerID() == "custom"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The value must not be there beforehand, or the action would prove nothing.
        ASSERT_FALSE(c.stored());
        const int before = changes;
        c.act();
        EXPECT_TRUE(c.stored());
        EXPECT_TRUE(c.read());
        // One action may be announced more than once: choosing a provider also resets the model.
        EXPECT_GT(changes, before);
    }
    // The provider row started a key read. It is taken in here, while the counter that the
    // signal's handler refers to still exists.
    ASSERT_TRUE(keyringAnswered());
}

TEST_F(ProviderSettingsControllerTest, TheOnDeviceStatusFollowsTheModel) {
    // The fixture's controller was created without an on-device model, which reads the same as one
    // that is not supported.
    EXPECT_EQ(controller->onDeviceStatus(),
              on_device_texts::providerStatus(OnDeviceAvailability::NotSupported));

    auto model = std::make_shared<test::StatedOnDeviceModel>(
        OnDeviceStatus{.availability = OnDeviceAvailability::NotEnabled});
    auto withModel = ProviderSettingsController::create({.settings = settings, .onDevice = model});
    int changes = 0;
    withModel->signalChanged().connect([&] { ++changes; });
    EXPECT_EQ(withModel->onDeviceStatus(),
              on_device_texts::providerStatus(OnDeviceAvailability::NotEnabled));
    // A runtime found while the tab is open is told at once.
    model->set({.availability = OnDeviceAvailability::Available});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(withModel->onDeviceStatus(),
              on_device_texts::providerStatus(OnDeviceAvailability::Available));

    // The model lives on after the controller, so the next change tests that the connection ended
    // with it.
    withModel.reset();
    model->set({.availability = OnDeviceAvailability::NotSupported});
    EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace qv
