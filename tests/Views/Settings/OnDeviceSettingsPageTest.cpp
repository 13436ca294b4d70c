#include "Views/Settings/OnDeviceSettingsPage.h"

#include <gtest/gtest.h>

#include <optional>

#include "Controllers/Settings/OnDeviceTexts.h"
#include "Platform/Core/DiscoveredOnDeviceModel.h"
#include "Support/FakeModelRuntime.h"
#include "Support/RefusedPort.h"
#include "Support/SilentPort.h"
#include "Support/Ui/Owned.h"
#include "Views/Settings/SettingsTestRig.h"
#include "Views/Shared/Layout.h"

namespace qv {
namespace {

// An on-device model in whatever state a test names.
class StatedModel final : public OnDeviceModel {
public:
    explicit StatedModel(OnDeviceAvailability state) : state_(state) {}
    OnDeviceAvailability availability() const override { return state_; }
    Task<Result<std::string>> respond(std::string, std::string, Cancellable) override {
        co_return fail(ErrorCode::Unavailable);
    }

private:
    OnDeviceAvailability state_;
};

TEST(OnDeviceSettingsPageTest, TheCardAndTheSwitchFollowTheModelsState) {
    const std::pair<OnDeviceAvailability, bool> cases[] = {
        {OnDeviceAvailability::Available, true},
        {OnDeviceAvailability::NotEnabled, false},
        {OnDeviceAvailability::NotSupported, false},
    };
    for (const auto& [availability, usable] : cases) {
        for (bool preferred : {false, true}) {
            const OnDeviceCard card = on_device_texts::card({.availability = availability});
            SCOPED_TRACE(card.explanation);
            test::SettingsTestRig rig;
            rig.onDevice = std::make_shared<StatedModel>(availability);
            rig.settings->setPreferOnDevice(preferred);
            rig.saves = 0;
            test::Owned page(layout::make<OnDeviceSettingsPage>(rig.controller()->onDevice()));
            EXPECT_EQ(page->stateTitle().get_text().raw(), card.title);
            EXPECT_EQ(page->explanation().get_text().raw(), card.explanation);
            // Unavailable, the switch shows the stored value and cannot change it.
            EXPECT_EQ(page->preferRow().active(), preferred);
            EXPECT_EQ(page->preferRow().toggle().get_sensitive(), usable);
            EXPECT_EQ(rig.saves, 0);
            if (usable) {
                page->preferRow().toggle().set_active(!preferred);
                EXPECT_EQ(rig.settings->preferOnDevice(), !preferred);
            }
        }
    }
}

constexpr std::chrono::seconds kSearchBound{30};

std::shared_ptr<DiscoveredOnDeviceModel> runtimeSearch(
    std::vector<LoopbackAddress> candidates,
    std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    DiscoveredOnDeviceModel::Options options;
    options.candidates = std::move(candidates);
    options.probeLimit = limit;
    return std::make_shared<DiscoveredOnDeviceModel>(std::make_shared<HttpClient>(), options);
}

std::string textOf(Gtk::Label& label) { return label.get_text().raw(); }

TEST(OnDeviceSettingsPageTest, OpeningTheTabFindsTheRuntimeAndNamesIt) {
    test::SettingsTestRig rig;
    test::RefusedPort refused;
    test::FakeModelRuntime runtime;
    runtime.models = {"llama3.2:3b"};
    auto model = runtimeSearch({{"127.0.0.1", refused.port()}, runtime.address()});
    rig.onDevice = model;
    test::Owned page(layout::make<OnDeviceSettingsPage>(rig.controller()->onDevice()));
    EXPECT_EQ(textOf(page->stateTitle()), "Looking");
    EXPECT_EQ(textOf(page->explanation()),
              "Looking for a local model runtime at 127.0.0.1:" + std::to_string(refused.port()) +
                  " and " + runtime.address().text() + ".");
    EXPECT_FALSE(page->preferRow().toggle().get_sensitive());

    ASSERT_TRUE(test::spinUntil([&] { return model->isAvailable(); }, kSearchBound));
    EXPECT_EQ(textOf(page->stateTitle()), "Available");
    EXPECT_EQ(textOf(page->explanation()), "Using llama3.2:3b from the local model runtime at " +
                                               runtime.address().text() +
                                               ". On-device inference is ready.");
    ASSERT_TRUE(page->preferRow().toggle().get_sensitive());
    page->preferRow().toggle().set_active(true);
    EXPECT_TRUE(rig.settings->preferOnDevice());
}

TEST(OnDeviceSettingsPageTest, NoneAnsweredNamesTheAddressesTried) {
    test::SettingsTestRig rig;
    test::RefusedPort first;
    test::RefusedPort second;
    auto model = runtimeSearch({{"127.0.0.1", first.port()}, {"127.0.0.1", second.port()}});
    rig.onDevice = model;
    rig.settings->setPreferOnDevice(true);
    std::optional<test::Owned<OnDeviceSettingsPage>> page;
    page.emplace(layout::make<OnDeviceSettingsPage>(rig.controller()->onDevice()));
    ASSERT_TRUE(test::spinUntil([&] { return model->status().noneAnswered; }, kSearchBound));
    EXPECT_EQ(textOf((*page)->stateTitle()), "Unavailable");
    EXPECT_EQ(textOf((*page)->explanation()),
              "No local model runtime answered at 127.0.0.1:" + std::to_string(first.port()) +
                  " or 127.0.0.1:" + std::to_string(second.port()) +
                  ". Start one that serves an OpenAI-compatible API with a model (such as "
                  "Ollama, a llama.cpp server or LM Studio), or name another with "
                  "QV_ONDEVICE_URL, then open this tab again.");
    // The stored preference stays; the switch cannot change it.
    EXPECT_TRUE((*page)->preferRow().active());
    EXPECT_FALSE((*page)->preferRow().toggle().get_sensitive());

    // Opening the tab again looks again.
    page.reset();
    page.emplace(layout::make<OnDeviceSettingsPage>(rig.controller()->onDevice()));
    EXPECT_EQ(textOf((*page)->stateTitle()), "Looking");
    ASSERT_TRUE(test::spinUntil([&] { return !model->status().looking; }, kSearchBound));
    EXPECT_EQ(textOf((*page)->stateTitle()), "Unavailable");
}

TEST(OnDeviceSettingsPageTest, ASilentRuntimeEndsAsNoneAnsweredWhileTheWindowDraws) {
    test::SettingsTestRig rig;
    test::SilentPort silent;
    {
        // A limit no machine reaches: frames must come while the search waits on the silent port.
        auto model = runtimeSearch({{"127.0.0.1", silent.port()}}, std::chrono::hours(1));
        rig.onDevice = model;
        Gtk::Window window;
        test::Owned page(layout::make<OnDeviceSettingsPage>(rig.controller()->onDevice()));
        window.set_child(*page);
        int frames = 0;
        const guint tick = page->add_tick_callback([&](const Glib::RefPtr<Gdk::FrameClock>&) {
            ++frames;
            return true;
        });
        window.present();
        ASSERT_TRUE(model->status().looking);
        // A search that held the main loop would let no frame through.
        test::waitFor([&] { return frames >= 3; }, "three frames while the search waits");
        EXPECT_TRUE(model->status().looking);
        EXPECT_EQ(textOf(page->stateTitle()), "Looking");
        page->remove_tick_callback(tick);
        window.unset_child();
        window.destroy();
        test::SettingsTestRig::settle();
    }
    // With a short limit the same silence ends the search as "none answered".
    auto model = runtimeSearch({{"127.0.0.1", silent.port()}}, std::chrono::milliseconds(200));
    rig.onDevice = model;
    test::Owned page(layout::make<OnDeviceSettingsPage>(rig.controller()->onDevice()));
    ASSERT_TRUE(test::spinUntil([&] { return model->status().noneAnswered; }, kSearchBound));
    EXPECT_EQ(textOf(page->stateTitle()), "Unavailable");
    EXPECT_NE(textOf(page->explanation())
                  .find("No local model runtime answered at 127.0.0.1:" +
                        std::to_string(silent.port()) + "."),
              std::string::npos);
}

}  // namespace
}  // namespace qv
