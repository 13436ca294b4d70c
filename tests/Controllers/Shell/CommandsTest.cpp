#include "Controllers/Shell/Commands.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace qv::commands {
namespace {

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
        if (!spec.accel.empty()) {
            EXPECT_TRUE(accels.insert(spec.accel).second) << "key twice: " << spec.accel;
        }
        EXPECT_EQ(find(spec.name), &spec);
    }
    EXPECT_EQ(find("palette"), nullptr);
    EXPECT_EQ(find(""), nullptr);
}

TEST(CommandsTest, ScopesAndKeysOfTheMenuCommands) {
    struct Case {
        std::string_view name;
        std::string detailed;
        std::string_view accel;
    };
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

TEST(CommandsTest, EveryDestinationHasItsOwnShowCommand) {
    std::set<std::string_view> seen;
    for (Destination d : kAllDestinations) {
        const auto* spec = find(showCommand(d));
        ASSERT_NE(spec, nullptr) << title(d);
        EXPECT_EQ(spec->param, Param::None);
        EXPECT_TRUE(seen.insert(spec->name).second) << title(d);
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
        const auto invocation = invocationFor(action);
        ASSERT_TRUE(invocation) << action.id;
        const auto* spec = find(invocation->name);
        ASSERT_NE(spec, nullptr) << action.id << " runs " << invocation->name;
        switch (spec->param) {
            case Param::None:
                EXPECT_TRUE(std::holds_alternative<std::monostate>(invocation->argument))
                    << action.id;
                break;
            case Param::Text:
                EXPECT_TRUE(std::holds_alternative<std::string>(invocation->argument)) << action.id;
                break;
            case Param::Bool:
                EXPECT_TRUE(std::holds_alternative<bool>(invocation->argument)) << action.id;
                break;
        }
    }
    // Each site's entry names its own site; the destinations go to their own screens.
    EXPECT_EQ(invocationFor(actions[0]), (Invocation{kSwitchSite, first.id.str()}));
    EXPECT_EQ(invocationFor(actions[1]), (Invocation{kSwitchSite, second.id.str()}));
    for (const auto& action : actions) {
        if (action.command == CommandPaletteModel::Command::GoTo ||
            action.command == CommandPaletteModel::Command::Preview) {
            EXPECT_EQ(invocationFor(action)->name, showCommand(*action.destination)) << action.id;
        }
    }
}

TEST(CommandsTest, AnEntryWithoutWhatItsCommandNeedsRunsNothing) {
    using Command = CommandPaletteModel::Command;
    for (Command command : {Command::SwitchSite, Command::GoTo, Command::Preview}) {
        CommandPaletteModel::Action bare;
        bare.command = command;
        EXPECT_FALSE(invocationFor(bare)) << static_cast<int>(command);
    }
}

}  // namespace
}  // namespace qv::commands
