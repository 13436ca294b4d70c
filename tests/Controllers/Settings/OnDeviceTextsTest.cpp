#include "Controllers/Settings/OnDeviceTexts.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(OnDeviceTextsTest, EachStateHasItsCardAndStatus) {
    struct Case {
        const char* label;
        OnDeviceStatus status;
        const char* symbol;
        Theme::Accent accent;
        const char* title;
        const char* explanation;
        ThemeToken statusTint;
    };
    const std::vector<std::string> usual{"127.0.0.1:11434", "127.0.0.1:8080", "127.0.0.1:1234"};
    const Case cases[] = {
        {"found",
         {.availability = OnDeviceAvailability::Available,
          .address = "127.0.0.1:11434",
          .model = "llama3.2:3b"},
         "checkmark.seal.fill",
         Theme::Accent::Green,
         "Available",
         "Using llama3.2:3b from the local model runtime at 127.0.0.1:11434. On-device inference "
         "is ready.",
         Theme::success},
        {"configured",
         {.availability = OnDeviceAvailability::Available, .address = "http://127.0.0.1:9/v1"},
         "checkmark.seal.fill",
         Theme::Accent::Green,
         "Available",
         "Using the local model server at http://127.0.0.1:9/v1, named by QV_ONDEVICE_URL. "
         "On-device inference is ready.",
         Theme::success},
        {"configured off this machine",
         {.availability = OnDeviceAvailability::NotEnabled},
         "xmark.seal.fill",
         Theme::Accent::Amber,
         "Unavailable",
         "QV_ONDEVICE_URL is set but names no local model server on this computer. Point it at a "
         "loopback address, such as http://127.0.0.1:11434/v1.",
         Theme::warning},
        {"looking",
         {.looking = true, .candidates = usual},
         "magnifyingglass",
         Theme::Accent::Neutral,
         "Looking",
         "Looking for a local model runtime at 127.0.0.1:11434, 127.0.0.1:8080 and "
         "127.0.0.1:1234.",
         Theme::warning},
        {"none answered",
         {.noneAnswered = true, .tried = usual, .candidates = usual},
         "xmark.seal.fill",
         Theme::Accent::Amber,
         "Unavailable",
         "No local model runtime answered at 127.0.0.1:11434, 127.0.0.1:8080 or 127.0.0.1:1234. "
         "Start one that serves an OpenAI-compatible API with a model (such as Ollama, a "
         "llama.cpp server or LM Studio), or name another with QV_ONDEVICE_URL, then open this "
         "tab again.",
         Theme::warning},
        {"nowhere to look",
         {.noneAnswered = true},
         "xmark.seal.fill",
         Theme::Accent::Amber,
         "Unavailable",
         "No local model runtime answered: there was no address to try. Name one with "
         "QV_ONDEVICE_URL.",
         Theme::warning},
        {"not looked for yet",
         {},
         "xmark.seal.fill",
         Theme::Accent::Amber,
         "Unavailable",
         "On-device inference needs a local model runtime on this computer that serves an "
         "OpenAI-compatible API, such as Ollama, a llama.cpp server or LM Studio.",
         Theme::warning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(OnDeviceTexts::card(c.status),
                  (OnDeviceCard{c.symbol, c.accent, c.title, c.explanation}));
        SettingsLine status = OnDeviceTexts::providerStatus(c.status.availability);
        EXPECT_EQ(status.tint, c.statusTint);
        EXPECT_TRUE(status.symbol.has_value());
    }
    // A search that is still running shows what was found before rather than "Looking".
    OnDeviceStatus stillThere{.availability = OnDeviceAvailability::Available,
                              .address = "127.0.0.1:1234",
                              .model = "m",
                              .looking = true};
    EXPECT_EQ(OnDeviceTexts::card(stillThere).title, "Available");
    // Unavailable for any reason reads the same on the AI provider tab.
    EXPECT_EQ(OnDeviceTexts::providerStatus(OnDeviceAvailability::NotEnabled),
              OnDeviceTexts::providerStatus(OnDeviceAvailability::NotSupported));
}

TEST(OnDeviceTextsTest, AddressListsReadAsASentence) {
    EXPECT_EQ(OnDeviceTexts::addressList({}, "or"), "");
    EXPECT_EQ(OnDeviceTexts::addressList({"a"}, "or"), "a");
    EXPECT_EQ(OnDeviceTexts::addressList({"a", "b"}, "or"), "a or b");
    EXPECT_EQ(OnDeviceTexts::addressList({"a", "b", "c"}, "and"), "a, b and c");
}

}  // namespace
}  // namespace qv
