/*
 * Tests the small decisions behind the shell's update prompt and its model control. UpdatePrompt
 * works out texts and offered buttons from a release and from whether this copy may replace
 * itself. ModelSelection reads the current provider and model from the settings and turns them
 * into labels, with fallbacks for unknown or empty values. model_catalog lists the providers that
 * can be chosen and writes a choice back, so a selection made through it is what ModelSelection
 * reports next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Controllers/Shell/ModelSelection.h"
#include "Controllers/Shell/ShellTestKit.h"
#include "Controllers/Shell/UpdatePrompt.h"
#include "Platform/Core/OnDeviceModel.h"
#include "Providers/ProviderRegistry.h"

namespace qv {
namespace {

// 64 hex digits, the length of a SHA-256 checksum written as text.
const std::string kSha(64, 'a');

TEST(UpdatePromptTest, InstallNeedsAFullChecksumAZipAndACopyThatMayReplaceItself) {
    struct Case {
        const char* what;
        std::string sha;
        std::string url;
        bool canSelfInstall;
        bool install;
        bool download;
    };
    // Made of valid hex digits, so its refusal below is due to the case alone.
    const std::string upper(64, 'F');
    // Downloading needs an https address, or plain http to the loopback address. Installing needs
    // that too, plus a .zip name in either case, 64 lower-case hex digits and a copy that may
    // replace itself. The rows from "upper-case checksum" to "no self-install here" each break one
    // install condition and keep the download.
    const Case cases[] = {
        {"installable", kSha, "https://example.com/q.zip", true, true, true},
        {"capital extension", kSha, "https://example.com/Q.ZIP", true, true, true},
        {"upper-case checksum", upper, "https://example.com/q.zip", true, false, true},
        {"63 characters", std::string(63, 'a'), "https://example.com/q.zip", true, false, true},
        {"64 characters, not hex", std::string(63, 'a') + "g", "https://example.com/q.zip", true,
         false, true},
        {"tar.gz", kSha, "https://example.com/q.tar.gz", true, false, true},
        {"no self-install here", kSha, "https://example.com/q.zip", false, false, true},
        {"empty address", kSha, "", true, false, false},
        {"another scheme", kSha, "file:///tmp/q.zip", true, false, false},
        {"plain http elsewhere", kSha, "http://example.com/q.zip", true, false, false},
        {"plain http to loopback", kSha, "http://127.0.0.1:8000/q.zip", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const UpdateChecker::Release release{"1.2.0", c.url, "Fixes.", c.sha};
        const UpdatePrompt prompt = UpdatePrompt::forRelease(release, c.canSelfInstall);
        EXPECT_EQ(prompt.offersInstall, c.install);
        EXPECT_EQ(prompt.offersDownload, c.download);
        EXPECT_EQ(prompt.downloadTitle, "Download 1.2.0");
        // The sentence about installing is added to the notes only where install is offered, so
        // the text fits the buttons.
        EXPECT_EQ(prompt.message,
                  c.install ? "Fixes.\n\nInstall verifies the ZIP checksum, replaces this app, "
                              "and relaunches."
                            : "Fixes.");
    }
}

TEST(UpdatePromptTest, EmptyNotesNameTheVersionAndUpToDateNamesThisOne) {
    // Neither a zip nor a checksum, so no install is offered and the fallback text stands without
    // the install sentence.
    const UpdateChecker::Release release{"1.2.0", "https://example.com/q.tar.gz", "", ""};
    EXPECT_EQ(UpdatePrompt::forRelease(release, true).message, "Version 1.2.0 is available.");
    EXPECT_EQ(UpdatePrompt::upToDateMessage("0.1.0"), "Quorvane 0.1.0 is the latest release.");
}

TEST(UpdatePromptTest, InstallProgressReadsAsAWholePercentage) {
    // The fraction is rounded to the nearest percent, 0.336 to 34%, and held between 0 and 100.
    // NaN reads as 0% and needs care: converting it to an integer is undefined in C++.
    const std::pair<double, const char*> cases[] = {
        {0, "0%"},     {0.004, "0%"}, {0.336, "34%"},       {1, "100%"},
        {1.5, "100%"}, {-0.2, "0%"},  {std::nan(""), "0%"},
    };
    for (const auto& [fraction, text] : cases) {
        SCOPED_TRACE(fraction);
        EXPECT_EQ(UpdatePrompt::progressText(fraction), text);
    }
    EXPECT_EQ(UpdatePrompt::installingHeading("2.1.0"), "Installing Quorvane 2.1.0\u2026");
}

// An on-device model whose availability the test picks. respond() finishes at once with an empty
// text.
class FixedOnDevice final : public OnDeviceModel {
public:
    explicit FixedOnDevice(bool available) : available_(available) {}
    OnDeviceAvailability availability() const override {
        return available_ ? OnDeviceAvailability::Available : OnDeviceAvailability::NotSupported;
    }
    Task<Result<std::string>> respond(std::string, std::string, Cancellable) override {
        co_return std::string();
    }

private:
    bool available_;
};

// Keeps the order of the providers, so comparing the result checks their order as well.
std::vector<std::string> ids(const std::vector<ProviderInfo>& providers) {
    std::vector<std::string> out;
    for (const auto& p : providers) out.push_back(p.id);
    return out;
}

// The short label needs both the deepseek provider and the complete model id. The same model under
// another provider, or an id with more text after it, is shown unchanged.
TEST(ModelSelectionTest, LabelsShortenOnlyTheDeepSeekV4Models) {
    EXPECT_EQ(ModelSelection::label("deepseek", "deepseek-v4-pro"), "V4 Pro");
    EXPECT_EQ(ModelSelection::label("deepseek", "deepseek-v4-flash"), "V4 Flash");
    EXPECT_EQ(ModelSelection::label("openai", "deepseek-v4-pro"), "deepseek-v4-pro");
    EXPECT_EQ(ModelSelection::label("deepseek", "deepseek-v4-pro-2"), "deepseek-v4-pro-2");
}

TEST(ModelSelectionTest, TheCurrentChoiceAndAnUnknownProvider) {
    test::ShellWorld world;
    world.settings->setProviderID("deepseek");
    world.settings->setModel("deepseek-v4-pro");
    ModelSelection selection = ModelSelection::current(*world.settings);
    EXPECT_EQ(selection.providerID, "deepseek");
    EXPECT_EQ(selection.modelLabel, "V4 Pro");
    EXPECT_TRUE(selection.known);

    // The on-device preference outranks the provider id set above.
    world.settings->setPreferOnDevice(true);
    EXPECT_EQ(ModelSelection::current(*world.settings).providerID, "ondevice");

    world.settings->setPreferOnDevice(false);
    // An id the registry does not know gives a generic name and icon instead of failing. The model
    // label is generic only while the model is empty; a typed name is shown as it is.
    world.settings->setProviderID("nobody-knows");
    world.settings->setModel("");
    selection = ModelSelection::current(*world.settings);
    EXPECT_FALSE(selection.known);
    EXPECT_EQ(selection.providerName, "Provider");
    EXPECT_EQ(selection.providerIcon, "cpu");
    EXPECT_EQ(selection.modelLabel, "Model");
    world.settings->setModel("my-model");
    EXPECT_EQ(ModelSelection::current(*world.settings).modelLabel, "my-model");

    // A custom endpoint's default is the model typed for it, which the pill names.
    world.settings->setProviderID("custom");
    world.settings->setModel("");
    world.settings->setCustomModel("qwen_coder");
    selection = ModelSelection::current(*world.settings);
    EXPECT_TRUE(selection.known);
    EXPECT_EQ(selection.modelLabel, "qwen_coder");
    // With both the model and the custom model empty, the label falls back to "gpt-4o"; a model
    // set in the settings is then shown by its own name.
    world.settings->setCustomModel("");
    EXPECT_EQ(ModelSelection::current(*world.settings).modelLabel, "gpt-4o");
    world.settings->setModel("llama-3");
    EXPECT_EQ(ModelSelection::current(*world.settings).modelLabel, "llama-3");
}

TEST(ModelSelectionTest, PairedProvidersNeedKeysAndTheCustomOneAnAddressToo) {
    test::ShellWorld world;
    const FixedOnDevice absent(false);
    const FixedOnDevice present(true);
    // The on-device provider is listed only when its model reports itself available; a null model,
    // as passed further down, leaves it out too.
    EXPECT_TRUE(model_catalog::pairedProviders(*world.settings, &absent).empty());
    EXPECT_EQ(ids(model_catalog::pairedProviders(*world.settings, &present)),
              std::vector<std::string>{"ondevice"});

    // The custom provider is paired but has no address yet, so it is left out.
    world.settings->assignPairedProviderIDs({"custom", "anthropic"});
    EXPECT_EQ(ids(model_catalog::pairedProviders(*world.settings, nullptr)),
              std::vector<std::string>{"anthropic"});
    world.settings->setCustomBaseURL("http://127.0.0.1:9/v1");
    // With the address set it joins, and the list does not follow the order of pairing: custom was
    // assigned first but comes last.
    EXPECT_EQ(ids(model_catalog::pairedProviders(*world.settings, nullptr)),
              (std::vector<std::string>{"anthropic", "custom"}));
    // The address is still set, but the pairing is gone: the custom provider needs both.
    world.settings->assignPairedProviderIDs({"anthropic"});
    EXPECT_EQ(ids(model_catalog::pairedProviders(*world.settings, nullptr)),
              std::vector<std::string>{"anthropic"});
}

TEST(ModelSelectionTest, ChoosingAProviderFallsBackToItsDefaultAndStopsRouting) {
    test::ShellWorld world;
    world.settings->setProviderID("openai");
    world.settings->setModel("gpt-x");
    world.settings->setSmartRouting(true);
    // info() is dereferenced unchecked, so the id must be in the registry. Choosing on-device sets
    // only the preference and leaves "openai" stored as the provider; the model "gpt-x" is cleared
    // and routing is turned off.
    model_catalog::select(*provider_registry::info("ondevice"), *world.settings);
    EXPECT_TRUE(world.settings->preferOnDevice());
    EXPECT_EQ(world.settings->providerID(), "openai");
    EXPECT_FALSE(world.settings->smartRouting());
    EXPECT_EQ(world.settings->model(), "");

    // Choosing another provider has to clear the on-device preference, or ModelSelection::current
    // would go on reporting "ondevice".
    model_catalog::select(*provider_registry::info("anthropic"), *world.settings);
    EXPECT_FALSE(world.settings->preferOnDevice());
    EXPECT_EQ(world.settings->providerID(), "anthropic");

    // The setters saved: a fresh store reads the choice back.
    world.settings->flush();
    SettingsStore reread(world.dir / "settings.json", world.keychain,
                         world.dir / "production.json");
    EXPECT_EQ(reread.providerID(), "anthropic");
    EXPECT_FALSE(reread.preferOnDevice());
}

TEST(ModelSelectionTest, WidthTablesOfTheControl) {
    struct Case {
        double width;
        double minimum;
        double text;
    };
    // Both values change in steps: 1500 and 1300 share the minimum 118 but differ in text width,
    // 136 against 116. The samples fix the values, not the widths at which they change.
    for (const Case& c : {Case{1500, 118, 136}, Case{1300, 118, 116}, Case{1100, 108, 90},
                          Case{900, 92, 64}, Case{780, 92, 52}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(model_catalog::labelMinimumWidth(c.width), c.minimum);
        EXPECT_EQ(model_catalog::modelTextMaxWidth(c.width), c.text);
    }
}

}  // namespace
}  // namespace qv
