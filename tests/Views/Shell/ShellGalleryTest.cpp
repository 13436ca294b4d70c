/*
 * Renders the top bar, the popovers, the command palette, a toolbar row and the update alerts into
 * gallery files. Each test prepares its state and hands the gallery a function that builds the
 * widget or window. Only the number of files is checked here, two for each size, so judging the
 * looks is left to whoever opens them. Popovers have no window behind them and get their commands
 * from a RecordedCommands, while the top bar gets the real window actions.
 */
#include <adwaita.h>
#include <giomm/simpleactiongroup.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Actions.h"
#include "App/ScreenFactories.h"
#include "Controllers/Shell/ShellTestKit.h"
#include "Engine/EngineTestKit.h"
#include "Support/Ui/Gallery.h"
#include "Views/Shared/ScreenToolbar.h"
#include "Views/Shared/ToolbarButton.h"
#include "Views/Shared/ToolbarMenu.h"
#include "Views/Shared/ToolbarSearchField.h"
#include "Views/Shell/CommandPaletteWindow.h"
#include "Views/Shell/RecordedCommands.h"
#include "Views/Shell/RootView.h"
#include "Views/Shell/ShellPopovers.h"

namespace qv {
namespace {

// Seven widths at one height, so each destination gives 7 * 2 = 14 files.
const std::vector<test::GallerySize> kBarWidths = {
    {1600, 120}, {1500, 120}, {1260, 120}, {1180, 120}, {1100, 120}, {900, 120}, {780, 120}};

// A popover whose rows name the window's commands, with commands for them to name: rows
// naming none that can be found are drawn disabled.
Gtk::Widget* withCommands(Gtk::Widget* popover, test::RecordedCommands& commands) {
    // The groups go on the popover itself, since no parent above it carries a "win" or "app"
    // group.
    commands.insertInto(*popover);
    // By default a widget fills the space it is given; aligned to the start, the popover keeps its
    // natural size within the picture.
    popover->set_valign(Gtk::Align::START);
    popover->set_halign(Gtk::Align::START);
    return popover;
}

// Makes `count` sites with distinct names and repositories, or an empty list for 0.
std::vector<SiteWorkspace> sites(size_t count) {
    static const char* names[] = {"Harbor Lights", "Orchard",           "Paper Trail",
                                  "Café Zürich",   "North Star Bakery", "Blue Fern Studio"};
    std::vector<SiteWorkspace> out;
    for (size_t i = 0; i < count; ++i) {
        SiteWorkspace s;
        // The six names are used in turn, and from the seventh site on the index is added: site 0
        // is "Harbor Lights" and site 6 is "Harbor Lights 6".
        s.name = std::string(names[i % 6]) + (i >= 6 ? " " + std::to_string(i) : "");
        s.gitOwner = "octo";
        s.gitRepo = "site-" + std::to_string(i);
        // The stacks wrap round by the length of their own list, independently of the names.
        s.techStack = kAllTechStacks[i % kAllTechStacks.size()];
        out.push_back(s);
    }
    return out;
}

TEST(ShellGallery, TopBarAtTheBreakpointsOnAgentAndCommandCenter) {
    test::ShellWorld world;
    world.settings->setWorkspaces(sites(3));
    for (Destination d : {Destination::Agent, Destination::CommandCenter}) {
        // The root view restores its destination while it is built, so the preference must be
        // stored before the gallery calls the builder below.
        world.preferences->setString("shell.destination", std::string(title(d)));
        const std::string name = d == Destination::Agent ? "topbar-agent" : "topbar-command-center";
        auto files = test::renderGallery(
            name,
            [&] {
                // The bar shows the destination and the preview from the window's commands.
                RootView* root = makeRootView(world.context());
                auto commands = Gio::SimpleActionGroup::create();
                actions::installWindowActions(*commands, *root, {});
                // The root view is handed over without a window of this test's own, so it carries
                // the group itself.
                root->insert_action_group("win", commands);
                return root;
            },
            kBarWidths);
        EXPECT_EQ(files.size(), kBarWidths.size() * 2);
    }
}

TEST(ShellGallery, ProjectPopoverWithNoneThreeAndTwelveSites) {
    // Declared outside the loop so that one recorder serves all the popovers and outlives each
    // round's world.
    test::RecordedCommands commands;
    // None gives the empty popover, three a short list, and twelve goes through the six names
    // twice and so includes the numbered ones.
    for (size_t count : {0u, 3u, 12u}) {
        test::ShellWorld world;
        world.settings->setWorkspaces(sites(count));
        // The first site is marked ready and the rest are not, so both kinds of row appear. With
        // no sites there is no element 0 to read.
        if (count > 0)
            world.settings->assignReadyWorkspaceIDs({world.settings->workspaces()[0].id});
        auto files = test::renderGallery(
            "popover-project-" + std::to_string(count) + "-sites",
            [&] {
                return withCommands(
                    Gtk::make_managed<ProjectPopover>(
                        std::make_shared<RootController>(world.root()), 324, PopoverActions{}),
                    commands);
            },
            {{320, 420}});
        EXPECT_EQ(files.size(), 2u);
    }
}

TEST(ShellGallery, StatusPopoverInEachStatus) {
    struct Shot {
        const char* name;
        AgentState state;
        size_t pending;
        bool events;
        bool error;
    };
    // The shot named "reviewing" has an idle engine with two pending changes, so the popover must
    // go by the changes as well as by the state.
    const Shot shots[] = {
        {"ready", AgentState::Done, 0, false, false},
        {"thinking", AgentState::Thinking, 0, false, false},
        {"working", AgentState::RunningTool, 0, true, false},
        {"waiting", AgentState::AwaitingApproval, 1, true, false},
        {"reviewing", AgentState::Idle, 2, true, false},
        {"failed", AgentState::Failed, 0, false, true},
    };
    test::RecordedCommands commands;
    for (const Shot& shot : shots) {
        test::ShellWorld world;
        if (shot.events) {
            // One event each that succeeded, failed and is still running, so a single picture
            // holds all three kinds of row.
            std::vector<ToolEvent> events(3);
            events[0] = {.name = "read_file",
                         .summary = "Read index.html",
                         .status = ToolEvent::Status::Success};
            events[1] = {.name = "write_file",
                         .summary = "Edit about.html",
                         .status = ToolEvent::Status::Failure};
            events[2] = {.name = "search_files",
                         .summary = "Search for \"hero\"",
                         .status = ToolEvent::Status::Running};
            AgentEngineTestPeer::setLiveToolEvents(*world.engine, events);
        }
        // The count makes that many default changes; 0 gives an empty list and so clears any.
        AgentEngineTestPeer::setPendingChanges(*world.engine,
                                               std::vector<PendingChange>(shot.pending));
        AgentEngineTestPeer::setState(*world.engine, shot.state);
        // The engine is fully set up by now, because the popover is built from it inside the
        // gallery call.
        auto files = test::renderGallery(
            std::string("popover-status-") + shot.name,
            [&] {
                return withCommands(
                    Gtk::make_managed<StatusPopover>(std::make_shared<RootController>(world.root()),
                                                     160, PopoverActions{}),
                    commands);
            },
            {{320, 320}});
        EXPECT_EQ(files.size(), 2u);
    }
}

TEST(ShellGallery, NavigationOverflowAndModelPopovers) {
    test::ShellWorld world;
    // Two providers are paired and one of them is chosen, which gives the model popover more than
    // one provider to draw from.
    world.settings->assignPairedProviderIDs({"anthropic", "openai"});
    world.settings->setProviderID("anthropic");
    test::RecordedCommands commands;
    // Shortens the builders below, which all need the same recorder.
    auto top = [&commands](Gtk::Widget* widget) { return withCommands(widget, commands); };
    EXPECT_EQ(
        test::renderGallery(
            "popover-navigation",
            [&] { return top(shell_popovers::navigation(Destination::Sites, PopoverActions{})); },
            {{280, 280}})
            .size(),
        2u);
    // The preview row, an active site and an available version are all set, so the picture shows
    // the menu with everything these can add.
    OverflowState overflow{
        .showsPreviewRow = true, .hasActiveSite = true, .availableVersion = "2.0.0"};
    EXPECT_EQ(
        test::renderGallery(
            "popover-overflow",
            [&] { return top(shell_popovers::overflow(overflow, PopoverActions{})); }, {{300, 380}})
            .size(),
        2u);
    EXPECT_EQ(test::renderGallery("popover-model",
                                  [&] {
                                      return top(Gtk::make_managed<ModelPopover>(
                                          std::make_shared<RootController>(world.root()), 456,
                                          PopoverActions{}));
                                  },
                                  {{360, 520}})
                  .size(),
              2u);
}

TEST(ShellGallery, PaletteRowsAndCommandRow) {
    // The palette is a window in its own right, so it goes through the window gallery. No sizes
    // are passed, and the two files come from a single window size.
    EXPECT_EQ(
        test::renderWindowGallery("palette",
                                  [] {
                                      CommandPaletteModel model(
                                          CommandPaletteModel::actionsFor(sites(3), std::nullopt));
                                      return new CommandPaletteWindow(std::move(model), {});
                                  })
            .size(),
        2u);
    EXPECT_EQ(test::renderWindowGallery("palette-no-matches",
                                        [] {
                                            auto* window = new CommandPaletteWindow(
                                                CommandPaletteModel(CommandPaletteModel::actionsFor(
                                                    sites(3), std::nullopt)),
                                                {});
                                            // The text is set before the window is handed over, so
                                            // the picture is taken with the list already filtered.
                                            // None of the three site names contains "zzz".
                                            window->searchEntry().set_text("zzz");
                                            return window;
                                        })
                  .size(),
              2u);

    auto row = [] {
        // The gutter depends on the width, so this 1000 has to agree with the width the row is
        // rendered at below.
        auto* commandRow = Gtk::make_managed<ScreenToolbar>(ScreenToolbar::gutterFor(1000));
        commandRow->append(*Gtk::make_managed<ToolbarSearchField>("Search sites"));
        commandRow->append(*Gtk::make_managed<ToolbarMenu>("Sort", "Name", "arrow.up.arrow.down"));
        commandRow->appendSpacer();
        auto* refresh = Gtk::make_managed<ToolbarButton>("Refresh", "arrow.clockwise", false);
        // The button is kept in a variable for this call: it is drawn in its loading form, next to
        // an ordinary one.
        refresh->setLoading(true);
        commandRow->append(*refresh);
        commandRow->append(*Gtk::make_managed<ToolbarButton>("Add Website", "plus", true));
        // Keeps the row at its own height instead of stretching it over the 80 pixels of the
        // picture.
        commandRow->set_valign(Gtk::Align::START);
        return commandRow;
    };
    EXPECT_EQ(test::renderGallery("screen-toolbar", row, {{1000, 80}}).size(), 2u);
}

TEST(ShellGallery, UpdateAlerts) {
    struct Shot {
        const char* name;
        const char* heading;
        const char* body;
        // Pairs of response id and button label, added to the dialog in this order.
        std::vector<std::pair<const char*, const char*>> responses;
    };
    // The wording is written out here and not read from the code that raises the alerts, so a
    // change there does not reach these pictures by itself.
    const Shot shots[] = {
        {"alert-update-available",
         "Update available",
         "Faster previews.\n\nInstall verifies the ZIP checksum, replaces this app, and "
         "relaunches.",
         {{"install", "Install & Relaunch"}, {"download", "Download 9.0.0"}, {"later", "Later"}}},
        {"alert-up-to-date",
         "You're up to date",
         "Quorvane 0.1.0 is the latest release.",
         {{"ok", "OK"}}},
        {"alert-update-error",
         "Couldn't check for updates",
         "Feed must use https (loopback may use http for testing).",
         {{"ok", "OK"}}},
    };
    for (const Shot& shot : shots) {
        auto files = test::renderWindowGallery(
            shot.name,
            [&] {
                // There is no parent window, so the dialog stands alone as a toplevel.
                GtkWidget* dialog = adw_message_dialog_new(nullptr, shot.heading, shot.body);
                for (const auto& [id, label] : shot.responses) {
                    adw_message_dialog_add_response(ADW_MESSAGE_DIALOG(dialog), id, label);
                }
                // gtkmm has no class for this libadwaita dialog, so it is wrapped as the plain
                // window it derives from, which is enough for the gallery.
                return Glib::wrap(GTK_WINDOW(dialog));
            },
            false);
        EXPECT_EQ(files.size(), 2u);
    }
}

}  // namespace
}  // namespace qv
