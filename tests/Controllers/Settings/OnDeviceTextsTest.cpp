/*
 * Pins the wording that on-device states turn into: the settings card, the status line of the AI
 * provider tab, joined address lists and shortened model names. The functions are called directly
 * on plain values, with no controller or store. Because the table gives whole statuses and whole
 * cards, it also fixes which field of a status decides the text when several are set. The list and
 * name helpers are then tested apart at their limits, and a last check sends a huge name through
 * the card itself.
 */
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
        // The tint of the provider tab's status line; the card has its own colour in accent.
        ThemeToken statusTint;
    };
    // Three addresses show both the commas and the closing word, which is "and" while looking and
    // "or" once none has answered.
    const std::vector<std::string> usual{"127.0.0.1:11434", "127.0.0.1:8080", "127.0.0.1:1234"};
    // Fields a row leaves out keep their defaults, so a row shows the least that selects its text.
    // With Available, a model name selects the "local model runtime" wording and a missing one the
    // QV_ONDEVICE_URL wording. The bare NotEnabled row and the empty status expect different
    // explanations, so the default availability has to differ from NotEnabled.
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
        {"configured, another user's port",
         {.availability = OnDeviceAvailability::NotEnabled,
          .address = "http://127.0.0.1:8080/v1",
          .notOwned = true},
         "xmark.seal.fill",
         Theme::Accent::Amber,
         "Unavailable",
         "QV_ONDEVICE_URL names a server at http://127.0.0.1:8080/v1 whose port belongs to "
         "another user of this computer, so no prompt is sent to it. Start your own local model "
         "server there, or point QV_ONDEVICE_URL at one.",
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
        // The expected card sits in its own parentheses because the preprocessor would otherwise
        // split the macro's arguments at the commas inside the braces.
        EXPECT_EQ(on_device_texts::card(c.status),
                  (OnDeviceCard{c.symbol, c.accent, c.title, c.explanation}));
        // The status line is given the availability and nothing else, so looking, none answered
        // and not looked for yet share the warning tint although their cards differ.
        SettingsLine status = on_device_texts::providerStatus(c.status.availability);
        EXPECT_EQ(status.tint, c.statusTint);
        EXPECT_TRUE(status.symbol.has_value());
    }
    // A search that is still running shows what was found before rather than "Looking".
    OnDeviceStatus stillThere{.availability = OnDeviceAvailability::Available,
                              .address = "127.0.0.1:1234",
                              .model = "m",
                              .looking = true};
    EXPECT_EQ(on_device_texts::card(stillThere).title, "Available");
    // Unavailable for any reason reads the same on the AI provider tab.
    EXPECT_EQ(on_device_texts::providerStatus(OnDeviceAvailability::NotEnabled),
              on_device_texts::providerStatus(OnDeviceAvailability::NotSupported));
}

// The joining word replaces the last comma, so three items with "and" give "a, b and c". It is
// left out for a single item, and an empty list gives an empty text.
TEST(OnDeviceTextsTest, AddressListsReadAsASentence) {
    EXPECT_EQ(on_device_texts::addressList({}, "or"), "");
    EXPECT_EQ(on_device_texts::addressList({"a"}, "or"), "a");
    EXPECT_EQ(on_device_texts::addressList({"a", "b"}, "or"), "a or b");
    EXPECT_EQ(on_device_texts::addressList({"a", "b", "c"}, "and"), "a, b and c");
}

// A runtime names its models at any length: the card shows a name's start, whole characters.
TEST(OnDeviceTextsTest, AModelNameShownIsCut) {
    // The rows are built from the constant itself, so they keep testing the edge if the bound
    // changes.
    const std::size_t shown = on_device_texts::kShownModelCharacters;
    const std::string flag = "\U0001F3F3\uFE0F\u200D\U0001F308";  // one character, four code points
    // The bound counts characters as a reader sees them, and the ellipsis comes on top of it. If
    // the bound were 10, the emoji row would hold 9 letters and two flags, 11 characters: the
    // letters and the first flag stay, the second flag becomes the ellipsis. Counting code points
    // would instead cut inside the first flag. The last row ends in a lone byte that is not valid
    // UTF-8, which is shown as the replacement character.
    struct Case {
        const char* name;
        std::string model;
        std::string expected;
    } cases[] = {
        {"short, whole", "llama3.2:3b", "llama3.2:3b"},
        {"exactly the bound, whole", std::string(shown, 'm'), std::string(shown, 'm')},
        {"one over", std::string(shown + 1, 'm'), std::string(shown, 'm') + "\u2026"},
        {"ten kilobytes", std::string(10 * 1024, 'x'), std::string(shown, 'x') + "\u2026"},
        {"joined emoji stay whole", std::string(shown - 1, 'e') + flag + flag,
         std::string(shown - 1, 'e') + flag + "\u2026"},
        {"not UTF-8", "caf\xE9", "caf\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(on_device_texts::shownModel(c.model), c.expected);
    }
    // A name of 1,048,576 letters shows that the card shortens the name itself and does not rely
    // on its caller.
    const OnDeviceCard card =
        on_device_texts::card({.availability = OnDeviceAvailability::Available,
                               .address = "127.0.0.1:1234",
                               .model = std::string(1 << 20, 'x')});
    // The limit covers the fixed words, the address and the shortened name together.
    EXPECT_LT(card.explanation.size(), 300u);
}

}  // namespace
}  // namespace qv
