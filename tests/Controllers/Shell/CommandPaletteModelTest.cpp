/*
 * Tests the command palette's model: how its list of actions is built, narrowed by a query, walked
 * with a cursor and measured in height. The static actionsFor turns the sites and the active
 * site's id into the full list, which is then handed to a model. From there setQuery decides what
 * visible() holds, and visible() gives indexes into actions(), not the actions themselves. The
 * cursor counts rows of that visible part, so each query puts it back to the top.
 */
#include "Controllers/Shell/CommandPaletteModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

// The id stays as SiteWorkspace made it, so tests read it back from the fixture's sites and never
// expect a fixed value.
SiteWorkspace site(std::string name, std::string owner, std::string repo, TechStack stack) {
    SiteWorkspace s;
    s.name = std::move(name);
    s.gitOwner = std::move(owner);
    s.gitRepo = std::move(repo);
    s.techStack = stack;
    return s;
}

class CommandPaletteModelTest : public ::testing::Test {
protected:
    // The data is picked for the queries below: "Cargo" contains "go", "Zürich" needs case folding
    // outside ASCII, and "zeta" occurs only in an owner, so finding it proves that the subtitle is
    // searched too.
    std::vector<SiteWorkspace> sites{
        site("Harbor Lights", "octo", "harbor", TechStack::VanillaHTML),
        site("Cargo Docs", "octo", "cargo", TechStack::Astro),
        site("Café Zürich", "zeta", "cafe", TechStack::Eleventy),
    };

    std::vector<std::string> titles(const CommandPaletteModel& model) {
        std::vector<std::string> out;
        for (size_t i : model.visible()) out.push_back(model.actions()[i].title);
        return out;
    }
};

TEST_F(CommandPaletteModelTest, ListsSitesThenDestinationsThenCommandsInOrder) {
    // The second site is the active one, so the "active" mark has to follow the id: actions[1]
    // carries it and actions[0] does not.
    const auto actions = CommandPaletteModel::actionsFor(sites, sites[1].id);
    std::vector<std::string> ids;
    for (const auto& a : actions) ids.push_back(a.id);
    const std::vector<std::string> expected = {"site-" + sites[0].id.str(),
                                               "site-" + sites[1].id.str(),
                                               "site-" + sites[2].id.str(),
                                               "go-Command Center",
                                               "go-Sites",
                                               "go-Agent",
                                               "go-Preview",
                                               "go-History",
                                               "new-chat",
                                               "debug",
                                               "preview",
                                               "add",
                                               "settings",
                                               "vscode"};
    EXPECT_EQ(ids, expected);
    // The id carries the upper-case form of the site's UUID.
    EXPECT_EQ(ids[0], "site-" + sites[0].id.str());
    // Parsing the printed id and printing it again gives the same text, so the form used in action
    // ids survives a round trip.
    EXPECT_EQ(sites[0].id.str(), Uuid::parse(sites[0].id.str())->str());

    EXPECT_EQ(actions[0].title, "Switch to Harbor Lights");
    EXPECT_EQ(actions[0].subtitle, "octo/harbor");
    EXPECT_EQ(actions[0].symbol, "globe");
    EXPECT_EQ(actions[1].subtitle, "octo/cargo \u00b7 active");
    EXPECT_EQ(actions[1].symbol, "sparkles");
    EXPECT_EQ(actions[2].symbol, "11.square.fill");
    EXPECT_EQ(actions[3].title, "Go to Command Center");
    EXPECT_EQ(actions[3].subtitle, "Switch destination");
    EXPECT_EQ(actions[3].symbol, "square.grid.2x2");
    EXPECT_EQ(actions[7].symbol, "clock");

    struct Fixed {
        const char* title;
        const char* subtitle;
        const char* symbol;
    };
    const Fixed fixed[] = {
        {"New Chat", "Start a fresh conversation", "plus.message"},
        {"Debug Current Site", "Build a brief & export to any agent", "ladybug.fill"},
        {"Open Live Preview", "Render the site", "eye.fill"},
        {"Add Website", "Connect a GitHub repository", "plus.circle.fill"},
        {"Open Settings", "Providers, accounts, behavior", "gearshape.fill"},
        {"Open Active Site in VS Code", "Edit the local clone",
         "chevron.left.forwardslash.chevron.right"},
    };
    // The offset 8 is three sites plus five destinations: fixed[0] is compared with actions[8] and
    // fixed[5] with actions[13]. Another site in the fixture or another destination moves it.
    for (size_t i = 0; i < std::size(fixed); ++i) {
        SCOPED_TRACE(fixed[i].title);
        EXPECT_EQ(actions[8 + i].title, fixed[i].title);
        EXPECT_EQ(actions[8 + i].subtitle, fixed[i].subtitle);
        EXPECT_EQ(actions[8 + i].symbol, fixed[i].symbol);
    }
}

TEST_F(CommandPaletteModelTest, WithoutAValidActiveIdTheFirstSiteIsActive) {
    // Covers both ways of having no valid active site: no id at all, and a freshly generated id
    // that belongs to none of the sites.
    for (const std::optional<Uuid>& active :
         {std::optional<Uuid>(), std::optional(Uuid::generate())}) {
        const auto actions = CommandPaletteModel::actionsFor(sites, active);
        EXPECT_EQ(actions[0].subtitle, "octo/harbor \u00b7 active");
        EXPECT_EQ(actions[1].subtitle, "octo/cargo");
    }
    // No sites: the destinations come first.
    EXPECT_EQ(CommandPaletteModel::actionsFor({}, std::nullopt).front().id, "go-Command Center");
}

TEST_F(CommandPaletteModelTest, FiltersBySubstringOfTitleOrSubtitleWithoutRanking) {
    CommandPaletteModel model(CommandPaletteModel::actionsFor(sites, std::nullopt));
    using V = std::vector<std::string>;
    struct Case {
        const char* query;
        V expected;
    };
    // The blank query expects titles(model), which is evaluated here before the first setQuery and
    // so is the unfiltered list.
    const Case cases[] = {
        {"   \t ", titles(model)},
        // The five destinations plus every other title or subtitle containing "go"; list order.
        {"go",
         {"Switch to Cargo Docs", "Go to Command Center", "Go to Sites", "Go to Agent",
          "Go to Preview", "Go to History"}},
        {"SWITCH",
         {"Switch to Harbor Lights", "Switch to Cargo Docs", "Switch to Café Zürich",
          "Go to Command Center", "Go to Sites", "Go to Agent", "Go to Preview", "Go to History"}},
        {"hist", {"Go to History"}},
        {"  ZÜRICH ", {"Switch to Café Zürich"}},
        {"zeta/", {"Switch to Café Zürich"}},
        {"xyzzy", {}},
    };
    // "SWITCH" finds the three sites by title and the five destinations by their subtitle "Switch
    // destination"; both kinds stay in list order, since a title match earns no better place.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        // Each query filters the whole list again, not the last result: "hist" leaves one
        // destination, yet the next query finds a site.
        model.setQuery(c.query);
        EXPECT_EQ(titles(model), c.expected);
    }
    // Only spaces and tabs are trimmed: a line break is part of the query.
    model.setQuery("\nhist");
    // "hist" alone finds "Go to History", so the empty result comes from the line break that was
    // kept.
    EXPECT_TRUE(model.visible().empty());
}

TEST_F(CommandPaletteModelTest, TheCursorWrapsAndReturnsToTheTopOnEveryQuery) {
    CommandPaletteModel model(CommandPaletteModel::actionsFor(sites, std::nullopt));
    // Only the five destination titles contain "go to"; "Cargo Docs" has "go" followed by another
    // word.
    model.setQuery("go to");
    ASSERT_EQ(model.visible().size(), 5u);
    EXPECT_EQ(model.current()->title, "Go to Command Center");
    // One step up from row 0 lands on row 4, the last of the five, and one step down from there
    // returns to row 0.
    model.move(-1);
    EXPECT_EQ(model.current()->title, "Go to History");
    model.move(1);
    EXPECT_EQ(model.current()->title, "Go to Command Center");
    model.move(1);
    model.move(1);
    EXPECT_EQ(model.cursor(), 2u);
    // The added space changes no match, yet the cursor goes from 2 to 0: the reset belongs to the
    // call, not to a changed result.
    model.setQuery("go to ");
    EXPECT_EQ(model.cursor(), 0u);

    // With no rows there is nothing to wrap around, so moves must leave the cursor at 0. current()
    // is then null, and callers have to test it before use.
    model.setQuery("nothing matches this");
    model.move(1);
    model.move(-1);
    EXPECT_EQ(model.cursor(), 0u);
    EXPECT_EQ(model.current(), nullptr);
}

TEST_F(CommandPaletteModelTest, ListHeightIsRowsTimes46Plus16UpTo360) {
    auto fixed = [](size_t count) {
        std::vector<CommandPaletteModel::Action> actions(count);
        for (size_t i = 0; i < count; ++i) actions[i].title = "row " + std::to_string(i);
        return CommandPaletteModel(std::move(actions));
    };
    struct Case {
        size_t rows;
        double height;
    };
    // One row gives 46 + 16 = 62 and seven give 338; eight would give 384 and are cut to 360. An
    // empty list keeps the 16.
    for (const Case& c : {Case{0, 16}, Case{1, 62}, Case{7, 338}, Case{8, 360}, Case{40, 360}}) {
        SCOPED_TRACE(c.rows);
        EXPECT_EQ(fixed(c.rows).listHeight(), c.height);
    }
}

}  // namespace
}  // namespace qv
