/*
 * Checks the table of commands and what relies on it. all() lists the specs, find looks one up by
 * name, detailedName puts the scope in front of the name, and show builds the invocation that
 * opens a destination. An invocation pairs a command's name with an argument, whose type has to
 * agree with the param of the spec under that name. The last test holds the palette to this: the
 * actions built by CommandPaletteModel must name commands from the table and carry fitting
 * arguments.
 */
#include "Controllers/Shell/Commands.h"

#include "Controllers/Shell/CommandPaletteModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace qv::commands {
namespace {

// Accepts lower-case letters, digits and single hyphens inside the name, so "new-chat" passes
// while "", "-chat", "chat-" and "new--chat" fail. previous starts at 0, which is no hyphen, so
// the first character cannot count as a repeat.
bool isKebabCase(std::string_view name) {
    if (name.empty() || name.front() == '-' || name.back() == '-') return false;
    char previous = 0;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (!ok || (c == '-' && previous == '-')) return false;
        previous = c;
    }
    return true;
}

TEST(CommandsTest, NamesAreKebabCaseAndNamesAndKeysAreEachUsedOnce) {
    std::set<std::string_view> names;
    std::set<std::string_view> accels;
    for (const auto& spec : all()) {
        EXPECT_TRUE(isKebabCase(spec.name)) << spec.name;
        EXPECT_TRUE(names.insert(spec.name).second) << "twice: " << spec.name;
        // Commands without a key share the empty accel, as kCheckForUpdates and kNewChatInAgent
        // do, so empty ones must stay out of the duplicate check.
        if (!spec.accel.empty()) {
            EXPECT_TRUE(accels.insert(spec.accel).second) << "key twice: " << spec.accel;
        }
        // Compares addresses: find has to return the table's own entry, not an equal copy.
        EXPECT_EQ(find(spec.name), &spec);
    }
    // Part of a name is no match: the table knows "command-palette", but "palette" finds nothing.
    EXPECT_EQ(find("palette"), nullptr);
    EXPECT_EQ(find(""), nullptr);
}

TEST(CommandsTest, ScopesAndKeysOfTheMenuCommands) {
    struct Case {
        std::string_view name;
        std::string detailed;
        std::string_view accel;
    };
    // The expected text is the scope, a dot and the name. Preferences is the one command here in
    // the "app" scope; the others belong to "win".
    const std::vector<Case> cases = {
        {kNewChat, "win.new-chat", "<Control>n"},
        {kCommandPalette, "win.command-palette", "<Control>k"},
        {kOpenInVSCode, "win.open-in-vscode", "<Control><Shift>v"},
        {kRefreshPreview, "win.refresh-preview", "<Control><Shift>r"},
        {kDebugCurrentSite, "win.debug-current-site", "<Control><Shift>d"},
        {kPreferences, "app.preferences", "<Control>comma"},
        {kCheckForUpdates, "win.check-for-updates", ""},
        {kNewChatInAgent, "win.new-chat-in-agent", ""},
    };
    for (const auto& c : cases) {
        const auto* spec = find(c.name);
        ASSERT_NE(spec, nullptr) << c.name;
        EXPECT_EQ(detailedName(*spec), c.detailed);
        EXPECT_EQ(spec->accel, c.accel) << c.name;
    }
}

TEST(CommandsTest, DestinationAndPreviewAreStatefulCommandsOfTheirStatesType) {
    struct Case {
        std::string_view name;
        Param param;
    } cases[] = {
        {kDestination, Param::Text}, {kPreview, Param::Bool}, {kTogglePreview, Param::None}};
    // The param tells what a caller must pass: the destination takes a text and the preview a
    // bool, while the toggle takes nothing although it is stateful like the other two.
    for (const auto& c : cases) {
        const auto* spec = find(c.name);
        ASSERT_NE(spec, nullptr) << c.name;
        EXPECT_TRUE(spec->stateful) << c.name;
        EXPECT_EQ(spec->param, c.param) << c.name;
    }
    // The rest of the table must be stateless, so a new stateful command has to be added to this
    // condition.
    for (const auto& spec : all()) {
        if (spec.name != kDestination && spec.name != kPreview && spec.name != kTogglePreview) {
            EXPECT_FALSE(spec.stateful) << spec.name;
        }
    }
    // Each destination is shown by the one command, with its own title.
    std::set<std::string> seen;
    for (Destination d : kAllDestinations) {
        const Invocation invocation = show(d);
        EXPECT_EQ(invocation.name, kDestination);
        // get_if gives null when the variant holds another type, so the check below must come
        // before the text is read.
        const auto* text = std::get_if<std::string>(&invocation.argument);
        ASSERT_NE(text, nullptr) << title(d);
        EXPECT_EQ(destinationFromTitle(*text), d);
        EXPECT_TRUE(seen.insert(*text).second) << title(d);
    }
}

TEST(CommandsTest, EveryPaletteEntryRunsATableCommandWithTheArgumentItTakes) {
    SiteWorkspace first;
    first.name = "Harbor Lights";
    SiteWorkspace second;
    second.name = "Cargo Docs";
    const auto actions = CommandPaletteModel::actionsFor({first, second}, second.id);
    ASSERT_FALSE(actions.empty());
    for (const auto& action : actions) {
        const Invocation& invocation = action.command;
        const auto* spec = find(invocation.name);
        ASSERT_NE(spec, nullptr) << action.id << " runs " << invocation.name;
        // The variant has to hold the alternative that the spec's param stands for; a command
        // without a parameter carries monostate, not an empty string.
        switch (spec->param) {
            case Param::None:
                EXPECT_TRUE(std::holds_alternative<std::monostate>(invocation.argument))
                    << action.id;
                break;
            case Param::Text:
                EXPECT_TRUE(std::holds_alternative<std::string>(invocation.argument)) << action.id;
                break;
            case Param::Bool:
                EXPECT_TRUE(std::holds_alternative<bool>(invocation.argument)) << action.id;
                break;
        }
    }
    // Each site's entry names its own site; the destinations go to their own screens.
    EXPECT_EQ(actions[0].command, (Invocation{kSwitchSite, first.id.str()}));
    EXPECT_EQ(actions[1].command, (Invocation{kSwitchSite, second.id.str()}));
    for (Destination d : kAllDestinations) {
        // Palette ids are built from the full title, such as "go-History". The entry found must
        // equal show(d), so the palette opens a screen with the same invocation as other users of
        // show.
        const std::string id = "go-" + std::string(title(d));
        const auto entry = std::find_if(actions.begin(), actions.end(),
                                        [&id](const auto& action) { return action.id == id; });
        ASSERT_NE(entry, actions.end()) << id;
        EXPECT_EQ(entry->command, show(d));
    }
}

}  // namespace
}  // namespace qv::commands
