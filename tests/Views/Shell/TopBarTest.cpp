/*
 * Checks the shell's top bar: which parts show at each width, how its controls follow the window's
 * commands, the engine and the desktop settings, and what pressing them does. Tests of layout use
 * a bar alone and read visibility flags and requested sizes, which need no window. Tests of
 * navigation and preview put the bar into a window with recording actions, since its buttons work
 * through actions found there. Tests of the run state use a full root view over a test world,
 * change the engine's state and read the controls straight afterwards.
 */
#include "Views/Shell/TopBar.h"

#include <giomm/simpleaction.h>
#include <giomm/simpleactiongroup.h>
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "App/ScreenFactories.h"
#include "Controllers/Shell/ShellTestKit.h"
#include "DesignSystem/Components/ThemeCssProvider.h"
#include "Engine/EngineTestKit.h"
#include "Support/RunUntilDone.h"
#include "Views/Shell/RootView.h"

namespace qv {
namespace {

// Reads the widget's own flag, which holds without a window but says nothing about its parents.
bool shows(Gtk::Widget& widget) { return widget.get_visible(); }

// The width the code asked for, not a measured one; GTK gives -1 where none was set.
int requestedWidth(Gtk::Widget& widget) {
    int width = 0;
    int height = 0;
    widget.get_size_request(width, height);
    return width;
}

bool hasLabel(Gtk::Widget& widget, const std::string& text) {
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) {
        // Only the widget passed in can be without a parent, as the rest are reached as children.
        // Visibility is not checked, so callers that care about it ask separately.
        if (std::string(label->get_text()) == text && label->get_parent()) return true;
    }
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
        if (hasLabel(*child, text)) return true;
    }
    return false;
}

// The widths lie on both sides of each change. Going down, the bar loses the wordmark, the primary
// button's text, the destination row, the preview toggle and finally the status text and some of
// its height.
TEST(TopBarTest, EachWidthShowsItsParts) {
    struct Case {
        double width;
        bool wordmark;
        bool row;
        bool statusLabel;
        bool group;
        bool toggle;
        // 78 is the width with the "New" text and 34 the width without it.
        int primaryWidth;
        int height;
    };
    const Case cases[] = {
        {1500, true, true, true, true, false, 78, 68},
        {1439, false, true, true, true, false, 78, 68},
        {1319, false, true, true, true, false, 34, 68},
        {1260, false, true, true, true, false, 34, 68},
        {1199, false, false, true, false, true, 34, 68},
        {1100, false, false, true, false, true, 34, 68},
        {1023, false, false, true, false, false, 34, 68},
        {900, false, false, true, false, false, 34, 68},
        {799, false, false, false, false, false, 34, 58},
    };
    // One bar goes through all the layouts, so each must also undo what the one before it set.
    TopBar bar;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        bar.setLayout(TopBarLayout::forWidth(c.width, true));
        EXPECT_EQ(shows(bar.wordmark()), c.wordmark);
        // The items may be hidden singly or with the row that holds them, so both flags have to be
        // set.
        EXPECT_EQ(shows(bar.destinationButton(Destination::Sites)) &&
                      shows(*bar.destinationButton(Destination::Sites).get_parent()),
                  c.row);
        // Exactly one of the row and the selector shows, so there is a way to navigate at each of
        // these widths.
        EXPECT_EQ(shows(bar.destinationSelector()), !c.row);
        // The label keeps its text while hidden, so finding "Ready" is not enough; the last
        // child's visibility tells whether it shows.
        EXPECT_EQ(hasLabel(bar.statusControl(), "Ready") &&
                      bar.statusControl().get_child()->get_last_child()->get_visible(),
                  c.statusLabel);
        EXPECT_EQ(shows(bar.viewControlsGroup()), c.group);
        EXPECT_EQ(shows(bar.previewToggle()), c.toggle);
        EXPECT_EQ(requestedWidth(bar.primaryButton()), c.primaryWidth);
        EXPECT_EQ(hasLabel(bar.primaryButton(), "New"), c.primaryWidth == 78);
        int width = 0;
        int height = 0;
        bar.get_size_request(width, height);
        EXPECT_EQ(height, c.height);
        // Off the agent destination there are no layout controls at any width.
        bar.setLayout(TopBarLayout::forWidth(c.width, false));
        EXPECT_FALSE(shows(bar.viewControlsGroup()));
        EXPECT_FALSE(shows(bar.previewToggle()));
        bar.setLayout(TopBarLayout::forWidth(c.width, true));
    }
}

// A long name is cut at the width its budget allows: the control asks for no more than that, so
// the destinations beside it keep their place.
TEST(TopBarTest, AProjectNameTakesNoMoreThanItsBudget) {
    auto naturalWidth = [](Gtk::Widget& widget) {
        int minimum = 0;
        int natural = 0;
        int ignored = 0;
        // A size of -1 measures without a fixed height. Both baselines go to the same variable, as
        // neither is used.
        widget.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
        return natural;
    };
    SiteWorkspace site;
    // A hundred wide letters, far more than either bar width leaves for the name.
    site.name = std::string(100, 'W');
    ProjectControlModel named{site, true};
    site.name = "A";
    ProjectControlModel shortName{site, true};
    ProjectControl control;
    for (double barWidth : {1180.0, 1600.0}) {
        SCOPED_TRACE(barWidth);
        control.update(shortName, barWidth, false);
        // The control with a one-letter name stands for everything around the name: icon, padding
        // and the like.
        const int chrome = naturalWidth(control);
        control.update(named, barWidth, false);
        EXPECT_LE(naturalWidth(control), chrome + named.nameMaxWidth(barWidth));
        // The lower bound keeps the name from being squeezed needlessly. With a budget of 100, the
        // control must ask for more than the chrome plus 50 and at most the chrome plus 100.
        EXPECT_GT(naturalWidth(control), chrome + named.nameMaxWidth(barWidth) / 2);
    }
}

// The bar hears of every engine change; setting a control's tooltip again would ask the display
// server where the pointer is each time, so an unchanged project leaves the control alone.
TEST(TopBarTest, AnUnchangedProjectLeavesTheControlAlone) {
    SiteWorkspace site;
    site.name = "Shop";
    ProjectControl control;
    int tooltipSets = 0;
    g_signal_connect(
        control.gobj(), "notify::tooltip-text",
        G_CALLBACK(+[](GObject*, GParamSpec*, gpointer sets) { ++*static_cast<int*>(sets); }),
        &tooltipSets);
    control.update({site, true}, 1180, false);
    // The first widget three levels down, kept to compare identity: the same pointer later means
    // that the content was not rebuilt.
    Gtk::Widget* mark = control.get_first_child()->get_first_child()->get_first_child();
    const int afterFirst = tooltipSets;
    // Shows that the counter does hear tooltip changes; otherwise the unchanged count below would
    // prove nothing.
    EXPECT_GT(afterFirst, 0);
    control.update({site, true}, 1180, false);
    EXPECT_EQ(tooltipSets, afterFirst);
    EXPECT_EQ(control.get_first_child()->get_first_child()->get_first_child(), mark);
    site.name = "Blog";
    control.update({site, true}, 1180, false);
    EXPECT_EQ(control.nameText(), "Blog");
    EXPECT_NE(control.get_first_child()->get_first_child()->get_first_child(), nullptr);
}

// The window's stateful commands as the bar in its window sees them: each activation that
// changes the state is recorded, as the window's would change the screen.
struct WindowState {
    // The bar stays the caller's and must outlive this object, so tests declare it first. The
    // handlers capture this, so the object must stay where it was built.
    explicit WindowState(TopBar& bar) {
        // Widgets find the commands they name only inside a window.
        window.set_child(bar);
        destination =
            Gio::SimpleAction::create("destination", Glib::VARIANT_TYPE_STRING,
                                      Glib::Variant<Glib::ustring>::create("Command Center"));
        destination->signal_activate().connect(
            [this](const Glib::VariantBase& value) { change(destination, value); });
        preview = Gio::SimpleAction::create("preview", Glib::VARIANT_TYPE_BOOL,
                                            Glib::Variant<bool>::create(true));
        preview->signal_activate().connect(
            [this](const Glib::VariantBase& value) { setPreview(value); });
        // This action takes no parameter. Because a handler is connected, GSimpleAction does not
        // flip the state itself, and the handler works out the opposite value.
        toggle = Gio::SimpleAction::create_bool("toggle-preview", true);
        toggle->signal_activate().connect([this](const Glib::VariantBase&) {
            bool shows = false;
            toggle->get_state(shows);
            setPreview(Glib::Variant<bool>::create(!shows));
        });
        auto group = Gio::SimpleActionGroup::create();
        for (const auto& action : {destination, preview, toggle}) group->add_action(action);
        window.insert_action_group("win", group);
    }
    ~WindowState() {
        // The bar belongs to the test, so it is taken out before the window goes and could bring
        // it down too.
        window.unset_child();
        window.destroy();
    }
    // Sets the state directly, past change(), so a destination shown by the test is not recorded
    // as a press.
    void show(Destination d) {
        destination->set_state(Glib::Variant<Glib::ustring>::create(std::string(title(d))));
    }
    // Two actions describe one preview state. Both are set here to keep them in step, but only one
    // goes through change(), so a press is recorded once.
    void setPreview(const Glib::VariantBase& value) {
        change(preview, value);
        toggle->set_state(value);
    }
    void change(const Glib::RefPtr<Gio::SimpleAction>& action, const Glib::VariantBase& value) {
        // Activating with the present value leaves no record, which is how the tests see that a
        // press changed nothing.
        if (action->get_state_variant().equal(value)) return;
        // Printed as GVariant text: a string keeps its quotes, as in 'Sites', and a boolean reads
        // true or false.
        changes.push_back(value.print());
        action->set_state(value);
    }

    Gtk::Window window;
    Glib::RefPtr<Gio::SimpleAction> destination;
    Glib::RefPtr<Gio::SimpleAction> preview;
    Glib::RefPtr<Gio::SimpleAction> toggle;
    std::vector<std::string> changes;
};

TEST(TopBarTest, DestinationItemsKeepTheirWidthAndReadTheirTitles) {
    TopBar bar;
    CommandButton& command = bar.destinationButton(Destination::CommandCenter);
    // Taken before the bar has a window and thus before the item is selected, to show that
    // selection does not alter its width.
    const int before = requestedWidth(command);
    WindowState window(bar);
    EXPECT_EQ(requestedWidth(command), before);
    // The item shows a shortened title, and its tooltip carries the full one.
    EXPECT_TRUE(hasLabel(command, "Command"));
    EXPECT_EQ(command.get_tooltip_text(), "Command Center");
    EXPECT_TRUE(command.has_css_class("qv-selected"));
    window.show(Destination::History);
    EXPECT_FALSE(command.has_css_class("qv-selected"));
    EXPECT_TRUE(hasLabel(bar.destinationSelector(), "History"));

    // Pressing the active item changes nothing; another one goes there.
    g_signal_emit_by_name(bar.destinationButton(Destination::History).gobj(), "clicked");
    g_signal_emit_by_name(bar.destinationButton(Destination::Sites).gobj(), "clicked");
    // Two presses but one record: History was already shown, so only Sites counts.
    EXPECT_EQ(window.changes, std::vector<std::string>{"'Sites'"});
    EXPECT_TRUE(bar.destinationButton(Destination::Sites).has_css_class("qv-selected"));
    EXPECT_TRUE(hasLabel(bar.destinationSelector(), "Sites"));
}

// The weight the label is drawn in, from its style.
int labelWeight(Gtk::Widget& item) {
    for (auto* child = item.get_first_child(); child; child = child->get_next_sibling()) {
        if (auto* label = dynamic_cast<Gtk::Label*>(child)) {
            return static_cast<int>(
                label->get_pango_context()->get_font_description().get_weight());
        }
        if (int weight = labelWeight(*child)) return weight;
    }
    return 0;
}

TEST(TopBarTest, TheActiveDestinationReadsSemibold) {
    // The weights are the text styles', which the token CSS carries.
    ThemeCssProvider::install();
    TopBar bar;
    WindowState window(bar);
    // Styles are worked out on the frames of a shown window.
    window.window.present();
    // The second destination also shows that the first one gives up its heavier weight again.
    for (Destination shown : {Destination::CommandCenter, Destination::History}) {
        window.show(shown);
        // In Pango's scale 600 is semibold and 500 is medium.
        auto expected = [&](Destination d) { return d == shown ? 600 : 500; };
        // The result is not asserted: if the styles never settle, the loop below names the item
        // that has the wrong weight.
        test::spinUntil([&] {
            return std::ranges::all_of(kAllDestinations, [&](Destination d) {
                return labelWeight(bar.destinationButton(d)) == expected(d);
            });
        });
        for (Destination d : kAllDestinations) {
            SCOPED_TRACE(std::string(title(d)) + " with " + std::string(title(shown)) + " shown");
            EXPECT_EQ(labelWeight(bar.destinationButton(d)), expected(d));
        }
    }
}

TEST(TopBarTest, PressScaleRestsWhileTheDesktopTurnsAnimationsOff) {
    auto settings = Gtk::Settings::get_default();
    // The setting is shared by the whole process, so its value is kept and put back for the tests
    // that follow.
    const bool before = settings->property_gtk_enable_animations().get_value();
    TopBar bar;
    Gtk::Widget* controls[] = {&bar.destinationButton(Destination::Sites), &bar.primaryButton(),
                               &bar.projectControl(), &bar.modelControl()};
    // Off, on and off again, so the class must be both removed and added on controls that already
    // exist.
    for (bool animations : {false, true, false}) {
        SCOPED_TRACE(animations);
        settings->property_gtk_enable_animations() = animations;
        for (Gtk::Widget* control : controls) {
            EXPECT_EQ(control->has_css_class("qv-reduce-motion"), !animations);
        }
    }
    settings->property_gtk_enable_animations() = before;
}

TEST(TopBarTest, PreviewControlsChangeOnlyWhatDiffers) {
    TopBar bar;
    // At 1300 on the agent destination the bar shows the pair of view buttons rather than the
    // single toggle.
    bar.setLayout(TopBarLayout::forWidth(1300, true));
    WindowState window(bar);
    EXPECT_TRUE(bar.conversationAndPreviewButton().has_css_class("qv-selected"));
    // The preview is already shown, so this press must leave no record; the same holds for the
    // second press on the other button below.
    g_signal_emit_by_name(bar.conversationAndPreviewButton().gobj(), "clicked");
    g_signal_emit_by_name(bar.conversationOnlyButton().gobj(), "clicked");
    EXPECT_TRUE(bar.conversationOnlyButton().has_css_class("qv-selected"));
    EXPECT_FALSE(bar.conversationAndPreviewButton().has_css_class("qv-selected"));
    g_signal_emit_by_name(bar.conversationOnlyButton().gobj(), "clicked");
    EXPECT_EQ(window.changes, std::vector<std::string>{"false"});
    // The tooltip names what a press would do, so it reads "Show" while the preview is hidden.
    EXPECT_EQ(bar.previewToggle().get_tooltip_text(), "Show live preview");
    // The toggle is hidden at this width, but it still follows the state and acts on it when the
    // signal is emitted.
    g_signal_emit_by_name(bar.previewToggle().gobj(), "clicked");
    EXPECT_EQ(window.changes, (std::vector<std::string>{"false", "true"}));
    EXPECT_EQ(bar.previewToggle().get_tooltip_text(), "Hide live preview");
}

TEST(TopBarTest, ThePrimaryActionFollowsTheRunState) {
    test::ShellWorld world;
    auto rootController = std::make_shared<RootController>(world.root());
    RootView root(rootController, shellScreens(world.context(), rootController->hooks()));
    TopBar& bar = *root.topBar();
    struct Case {
        AgentState state;
        const char* tooltip;
    };
    // States that want "Stop" alternate with those that do not, so the tooltip has to change in
    // each case after the first.
    for (const Case& c :
         {Case{AgentState::AwaitingApproval, "New change"},
          Case{AgentState::Committing, "Stop the agent"}, Case{AgentState::Done, "New change"},
          Case{AgentState::Thinking, "Stop the agent"}}) {
        SCOPED_TRACE(std::string(rawValue(c.state)));
        AgentEngineTestPeer::setState(*world.engine, c.state);
        EXPECT_EQ(bar.primaryButton().get_tooltip_text(), c.tooltip);
    }

    // Busy: the action stops the run and stays on the current destination.
    AgentEngineTestPeer::setState(*world.engine, AgentState::Committing);
    g_signal_emit_by_name(bar.primaryButton().gobj(), "clicked");
    // The run has stopped by the time the signal returns, so no spinning is needed.
    EXPECT_FALSE(isBusy(world.engine->state()));
    EXPECT_EQ(root.controller().shownDestination(), Destination::CommandCenter);

    // Waiting for approval is not busy: a new chat on the agent destination.
    AgentEngineTestPeer::setState(*world.engine, AgentState::AwaitingApproval);
    g_signal_emit_by_name(bar.primaryButton().gobj(), "clicked");
    // The pending approval is dropped along with the old chat, which leaves the engine idle.
    EXPECT_EQ(world.engine->state(), AgentState::Idle);
    EXPECT_EQ(root.controller().shownDestination(), Destination::Agent);
}

TEST(TopBarTest, StatusControlNamesTheStatusAndPulsesOnlyWhileWorking) {
    test::ShellWorld world;
    auto* window = new Gtk::Window();
    auto* rootView = makeRootView(world.context());
    window->set_child(*rootView);
    window->present();
    ASSERT_TRUE(test::spinUntil([&] { return rootView->get_mapped(); }));
    RootView& root = *rootView;
    StatusControl& status = root.topBar()->statusControl();
    struct Case {
        AgentState state;
        size_t pending;
        const char* label;
        bool pulses;
    };
    // The state comes before the pending changes: an idle engine with two reads "Reviewing", while
    // one awaiting approval with one reads "Waiting". Only thinking and streaming pulse.
    const Case cases[] = {
        {AgentState::Idle, 0, "Ready", false},
        {AgentState::Idle, 2, "Reviewing", false},
        {AgentState::Thinking, 0, "Thinking", true},
        {AgentState::Streaming, 0, "Working", true},
        {AgentState::AwaitingApproval, 1, "Waiting", false},
        {AgentState::Failed, 0, "Failed", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<PendingChange> changes(c.pending);
        // Both values are written in each case, with an empty list for zero, so nothing remains
        // from the case before.
        AgentEngineTestPeer::setPendingChanges(*world.engine, changes);
        AgentEngineTestPeer::setState(*world.engine, c.state);
        EXPECT_TRUE(hasLabel(status, c.label));
        EXPECT_EQ(status.pulsing(), c.pulses);
    }
    // Narrow: the dot alone, but the name still says the status.
    root.topBar()->setLayout(TopBarLayout::forWidth(780, false));
    EXPECT_FALSE(status.get_child()->get_last_child()->get_visible());
    // The window goes before the world declared above it, which the view still reads.
    window->destroy();
    delete window;
}

}  // namespace
}  // namespace qv
