/*
 * Drives a root view over a test world and checks which screen it shows, what it stores, and which
 * sheets, toasts and questions it puts up. Most tests wrap the view in Shown, which gives it a
 * real window with the window's commands, then act through hooks, commands or emitted clicks and
 * read the result back from the view, the preferences or the engine. The world is declared before
 * its Shown, so the window goes first and the view never outlasts what it was built on. Results
 * that need the main loop are awaited with spinUntil or waitFor.
 */
#include "Views/Shell/RootView.h"

#include <adwaita.h>
#include <giomm/simpleactiongroup.h>
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "App/Actions.h"
#include "App/ScreenFactories.h"
#include "Controllers/CommandCenter/CommandCenterController.h"
#include "Controllers/Shell/ShellTestKit.h"
#include "Controllers/Sites/OpenInVSCode.h"
#include "Engine/EngineTestKit.h"
#include "Platform/Core/Text.h"
#include "Services/Settings/SettingsStoreOperations.h"
#include "Support/FileFaults.h"
#include "Support/LogCapture.h"
#include "Support/RunUntilDone.h"
#include "Views/Shell/RunCommand.h"

namespace qv {
namespace {

// A root view in a window of its own, shown.
struct Shown {
    // The window is made with plain new and belongs to this struct, which destroys it at the end
    // of the test.
    explicit Shown(test::ShellWorld& world) : window(new Gtk::Window()) {
        root = makeRootView(world.context());
        window->set_default_size(1500, 900);
        window->set_child(*root);
        // The main window's commands, as it carries them.
        auto commands = Gio::SimpleActionGroup::create();
        // The commands act on the root view, so they can be installed only once it exists. The
        // group sits on the window under "win", where widgets inside the view find it by walking
        // up.
        actions::installWindowActions(*commands, *root, {});
        window->insert_action_group("win", commands);
        window->present();
        // A label counts as shown only when it is mapped, so the loop runs until the view is on
        // screen before a test looks at it.
        test::spinUntil([&] { return root->get_mapped(); });
    }
    ~Shown() {
        // GTK holds its own reference to a toplevel window; destroy makes it let go, and only then
        // is the C++ object deleted.
        window->destroy();
        delete window;
    }
    // Runs one of the window's commands, as its menu item or key does.
    void run(std::string_view command) { runCommand(*root, {command}); }
    Gtk::Window* window;
    RootView* root;
};

// The text a placeholder or screen shows first, to tell which screen is up.
// Whether a mapped label under `widget` reads `text`.
bool showsLabel(Gtk::Widget* widget, const std::string& text) {
    // A null widget shows nothing, so callers may pass a screen or child without checking it
    // first.
    if (!widget) return false;
    if (auto* label = dynamic_cast<Gtk::Label*>(widget)) {
        // get_text gives the text as displayed, with markup already parsed away, so a path holding
        // "<b>" matches only if the label took it literally. A label that fails the test does not
        // end the search; its children and siblings are still tried.
        if (label->get_mapped() && label->get_text().raw() == text) return true;
    }
    for (auto* child = widget->get_first_child(); child; child = child->get_next_sibling()) {
        if (showsLabel(child, text)) return true;
    }
    return false;
}

// Searches depth first, parent before children, and skips labels with empty text. Mapping is not
// asked for, so it also works on a screen that was never put in a window. The result is empty when
// there is no widget or no text.
std::string firstLabel(Gtk::Widget* widget) {
    if (!widget) return "";
    if (auto* label = dynamic_cast<Gtk::Label*>(widget)) {
        if (!label->get_text().empty()) return label->get_text();
    }
    for (auto* child = widget->get_first_child(); child; child = child->get_next_sibling()) {
        std::string text = firstLabel(child);
        if (!text.empty()) return text;
    }
    return "";
}

// Whether the shown screen is what the factories make for the destination: same kind of widget,
// same first text. Holds for placeholders and built screens alike.
bool showsScreenOf(test::ShellWorld& world, RootView& root, Destination destination) {
    // The comparison screen gets the view's own hooks and the same world, so any difference comes
    // from the kind of screen and not from its data.
    Gtk::Widget* fresh =
        makeDestinationView(destination, world.context(), root.controller().hooks());
    // A new widget starts with a floating reference. Sinking it makes the reference this
    // function's own, so the unref below can release the widget without a parent ever having taken
    // it.
    g_object_ref_sink(fresh->gobj());
    // typeid of a dereferenced pointer gives the widget's actual class, but throws on null, so the
    // null test has to come first.
    const bool same = root.screen() && typeid(*root.screen()) == typeid(*fresh) &&
                      firstLabel(root.screen()) == firstLabel(fresh);
    g_object_unref(fresh->gobj());
    return same;
}

TEST(RootViewTest, RestoresTheStoredDestinationBeforeTheFirstFrame) {
    struct Case {
        std::optional<std::string> stored;
        Destination expected;
    };
    // Names match exactly: "History" is restored, while "history" in lower case, the cut-off
    // "Command" and the empty string all fall back to the command center, as does having nothing
    // stored.
    const Case cases[] = {
        {"History", Destination::History},       {"Sites", Destination::Sites},
        {"history", Destination::CommandCenter}, {"", Destination::CommandCenter},
        {"Command", Destination::CommandCenter}, {std::nullopt, Destination::CommandCenter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(nothing stored)"));
        // A new world for each case keeps one case's stored value from reaching the next.
        test::ShellWorld world;
        if (c.stored) world.preferences->setString("shell.destination", *c.stored);
        // The controller comes first because the screens are built with its hooks. The view is
        // then made without Shown, so no main loop turn can hide a late restore.
        auto rootController = std::make_shared<RootController>(world.root());
        RootView root(rootController, shellScreens(world.context(), rootController->hooks()));
        // Built, not yet shown: the screen is already the stored destination's.
        EXPECT_EQ(root.controller().shownDestination(), c.expected);
        ASSERT_NE(root.screen(), nullptr);
        EXPECT_TRUE(showsScreenOf(world, root, c.expected));
        // Restoring stores nothing; only navigating does.
        EXPECT_EQ(world.preferences->string("shell.destination"), c.stored);
    }
}

TEST(RootViewTest, NavigationThroughTheContextSwitchesStoresAndSelects) {
    test::ShellWorld world;
    Shown shown(world);
    RootView& root = *shown.root;
    const WindowHooks& hooks = root.controller().hooks();
    ASSERT_EQ(hooks.currentDestination(), Destination::CommandCenter);

    // Nothing is awaited after this call: the destination, the stored name and the selected button
    // must all have changed by the time it returns.
    hooks.navigate(Destination::Sites);
    EXPECT_EQ(hooks.currentDestination(), Destination::Sites);
    EXPECT_EQ(world.preferences->string("shell.destination"), "Sites");
    EXPECT_TRUE(showsScreenOf(world, root, Destination::Sites));
    ASSERT_NE(root.topBar(), nullptr);
    EXPECT_TRUE(root.topBar()->destinationButton(Destination::Sites).has_css_class("qv-selected"));
    EXPECT_FALSE(
        root.topBar()->destinationButton(Destination::CommandCenter).has_css_class("qv-selected"));

    // The bar's buttons go the same way; the active one does nothing.
    Gtk::Widget* before = root.screen();
    // Emitting the signal runs the click handlers directly, with no pointer event needed.
    // Comparing the screen's address shows that it was kept and not rebuilt as an equal one.
    g_signal_emit_by_name(root.topBar()->destinationButton(Destination::Sites).gobj(), "clicked");
    EXPECT_EQ(root.screen(), before);
    g_signal_emit_by_name(root.topBar()->destinationButton(Destination::History).gobj(), "clicked");
    EXPECT_EQ(root.controller().shownDestination(), Destination::History);
    EXPECT_EQ(world.preferences->string("shell.destination"), "History");
}

TEST(RootViewTest, AfterFiftySwitchesOneScreenIsAlive) {
    test::ShellWorld world;
    Shown shown(world);
    // Counts the screens not yet destroyed, starting with the one already shown. Fifty switches
    // add fifty, and fifty weak reference callbacks must take them away again, leaving 1.
    int alive = 1;
    auto track = [&alive](Gtk::Widget* screen) {
        // The callback is a C function pointer, so the lambda cannot capture; the counter travels
        // through the data pointer instead.
        g_object_weak_ref(
            G_OBJECT(screen->gobj()), [](gpointer count, GObject*) { --*static_cast<int*>(count); },
            &alive);
    };
    track(shown.root->screen());
    for (int i = 0; i < 50; ++i) {
        // Turn 0 takes index 1, and the remainder leads back to index 0 after the last
        // destination, so neighbouring turns ask for neighbouring entries of the list.
        Destination next = kAllDestinations[static_cast<size_t>(i + 1) % kAllDestinations.size()];
        shown.root->controller().setDestination(next);
        track(shown.root->screen());
        ++alive;
    }
    // A screen may be let go a little after the switch, so the count is awaited. Leaked screens
    // would keep it above 1.
    test::waitFor([&] { return alive == 1; }, "the screens left behind to be destroyed");
    EXPECT_EQ(alive, 1);
}

TEST(RootViewTest, SheetsOpenWhileOnboardingShows) {
    // The false leaves onboarding uncompleted, so the pages stand where the shell would be and
    // there is no top bar to open anything from.
    test::ShellWorld world(false);
    Shown shown(world);
    RootView& root = *shown.root;
    ASSERT_TRUE(root.showsOnboarding());
    EXPECT_EQ(root.topBar(), nullptr);

    shown.run(commands::kDebugCurrentSite);
    ASSERT_NE(root.sheet(RootView::SheetKind::DebugBrief), nullptr);
    EXPECT_TRUE(root.sheet(RootView::SheetKind::DebugBrief)->get_modal());
    EXPECT_EQ(root.sheet(RootView::SheetKind::DebugBrief)->get_transient_for(), shown.window);
    // Closing must clear the view's record of the sheet at once; the next line reads it without
    // running the loop.
    root.sheet(RootView::SheetKind::DebugBrief)->close();
    EXPECT_EQ(root.sheet(RootView::SheetKind::DebugBrief), nullptr);

    shown.run(commands::kSavedChats);
    EXPECT_NE(root.sheet(RootView::SheetKind::Conversations), nullptr);
}

TEST(RootViewTest, CompletingOnboardingShowsTheShellOnlyOnARealChange) {
    test::ShellWorld world(false);
    Shown shown(world);
    RootView& root = *shown.root;
    // Kept so that the same widget can be recognised afterwards by its address.
    Gtk::Widget* onboarding = root.screen();
    // The store announces an equal value too; the pages must not be rebuilt for it.
    world.settings->setHasCompletedOnboarding(false);
    EXPECT_EQ(root.screen(), onboarding);

    // This time the value differs from the stored one, so the pages must give way to the shell at
    // once, on the command center since no destination was stored.
    world.settings->setHasCompletedOnboarding(true);
    EXPECT_FALSE(root.showsOnboarding());
    ASSERT_NE(root.topBar(), nullptr);
    EXPECT_TRUE(showsScreenOf(world, root, Destination::CommandCenter));
}

TEST(RootViewTest, OpenInVSCodeAnswersForTheActiveSiteInAToast) {
    const std::string noSite(OpenInVSCode::kNoSite);
    const std::string noToken(OpenInVSCode::kNoToken);

    // Over the onboarding pages as well as over the shell.
    test::ShellWorld onboarding(false);
    Shown first(onboarding);
    first.run(commands::kOpenInVSCode);
    // The text is known as soon as the command returns, but the label carrying it is mapped only
    // after the loop has run, hence the separate wait.
    EXPECT_EQ(first.root->toastText(), noSite);
    EXPECT_TRUE(test::spinUntil([&] { return showsLabel(first.root, noSite); }));

    test::ShellWorld world;
    Shown shown(world);
    shown.run(commands::kOpenInVSCode);
    EXPECT_EQ(shown.root->toastText(), noSite);

    SiteWorkspace site;
    site.name = "Orchard";
    site.gitOwner = "octo";
    site.gitRepo = "orchard";
    // The added site becomes the active one: the same command now gets past the missing site and
    // stops at the missing token.
    settings_store_operations::addWorkspace(*world.settings, site);
    shown.run(commands::kOpenInVSCode);
    // The notice of the local copy gives way to the outcome.
    ASSERT_TRUE(test::spinUntil([&] { return shown.root->toastText() == noToken; }));
    EXPECT_TRUE(test::spinUntil([&] { return showsLabel(shown.root, noToken); }));
}

TEST(RootViewTest, AStoreThatCannotSaveSaysSoInAToastOnce) {
    test::ShellWorld world;
    Shown shown(world);
    EXPECT_EQ(shown.root->toastText(), "");
    test::ReadOnlyFolder readOnly(world.dir.path());
    // Where writing cannot be refused, the save would succeed and leave no error to look for, so
    // the test is skipped and not failed.
    if (!readOnly.ready()) GTEST_SKIP() << "no read-only folder can be had here";
    world.settings->setModel("after");
    // Saves now instead of at some later time, so that the error can be read on the next line.
    world.settings->flush();
    ASSERT_TRUE(world.settings->lastError());
    ASSERT_TRUE(
        test::spinUntil([&] { return shown.root->toastText() == *world.settings->lastError(); }));
    EXPECT_TRUE(shown.root->toastText().starts_with("Settings could not be saved: "));
    // The same failure again is no new toast: another notice keeps its place.
    shown.run(commands::kOpenInVSCode);
    const std::string noSite(OpenInVSCode::kNoSite);
    ASSERT_EQ(shown.root->toastText(), noSite);
    world.settings->setModel("again");
    world.settings->flush();
    // The absence of a toast cannot be awaited, so the loop simply runs for 100 ms to give a
    // repeated one time to appear.
    test::spinFor(std::chrono::milliseconds(100));
    // The notice may have timed out meanwhile on a slow machine; the error must not be back.
    EXPECT_NE(shown.root->toastText(), *world.settings->lastError());
}

TEST(RootViewTest, AnErrorQuotingAPathThatIsNotUtf8IsReadableInTheToast) {
    test::ShellWorld world;
    // A folder name in Latin-1, as an old disk may hold, with markup in it as well.
    const std::filesystem::path folder = world.dir / "caf\xE9 <b>&";
    // The directory is created at the very path where the store expects its file. Reading it
    // fails, and the error quotes the path.
    std::filesystem::create_directories(folder / "conversations.json");
    // The store is swapped before the view is built, so the view meets an error that is already
    // there.
    world.conversations = std::make_shared<ConversationStore>(folder / "conversations.json");
    ASSERT_TRUE(world.conversations->lastError());

    // Capturing starts before the view exists, because the toast and any markup warning about it
    // come up while it is being shown.
    test::LogCapture log;
    Shown shown(world);
    const std::string toast = shown.root->toastText();
    EXPECT_TRUE(toast.starts_with("Conversations could not be read: "));
    EXPECT_TRUE(text::isValidUtf8(toast));
    // The byte E9 followed by a space is not valid UTF-8, so it alone becomes U+FFFD; the space
    // and the markup characters after it must come through unchanged.
    EXPECT_NE(toast.find("caf\uFFFD <b>&"), std::string::npos) << toast;
    EXPECT_TRUE(test::spinUntil([&] { return showsLabel(shown.root, toast); }))
        << "the toast shows the text itself, markup characters included";
    EXPECT_FALSE(log.mentions("markup")) << "GTK: " << testing::PrintToString(log.messages());
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Clicks a dialog's response button, so that the dialog closes itself as it does for a user.
void clickResponse(AdwMessageDialog* dialog, const std::string& label) {
    // Walks the dialog's widgets with a stack of those still to visit, since its response buttons
    // sit deep inside it. The label has to match exactly.
    std::vector<GtkWidget*> pending{GTK_WIDGET(dialog)};
    while (!pending.empty()) {
        GtkWidget* widget = pending.back();
        pending.pop_back();
        // A button may have no label, and comparing a string with a null pointer is undefined, so
        // null is ruled out first.
        if (GTK_IS_BUTTON(widget) && gtk_button_get_label(GTK_BUTTON(widget)) &&
            label == gtk_button_get_label(GTK_BUTTON(widget))) {
            // The click can close the dialog and destroy widgets still on the stack, so the search
            // ends here without touching them.
            g_signal_emit_by_name(widget, "clicked");
            return;
        }
        for (GtkWidget* c = gtk_widget_get_first_child(widget); c;
             c = gtk_widget_get_next_sibling(c)) {
            pending.push_back(c);
        }
    }
    // This records a failure but does not stop the test, so the expectations after the call still
    // run and report.
    ADD_FAILURE() << "no button " << label;
}

// Every New Chat trigger asks before staged changes are dropped; declined, nothing changes.
TEST(RootViewNewChatTest, WithStagedChangesEveryTriggerAsksFirst) {
    struct Case {
        const char* what;
        std::function<void(RootView&)> trigger;
        // Whether agreeing leads to the agent screen; otherwise the destination stays as it was.
        bool navigates;
        std::optional<std::string> prompt;  // what the composer is handed, if anything
    };
    const std::string suggestion(kDashboardSuggestions[2].prompt);
    // A dashboard as the window builds one, over the world of the case being run.
    test::ShellWorld* current = nullptr;
    // The cases are built once while each run has its own world, so the lambda reads `current`
    // only when a trigger calls it. It must be pointed at the run's world before that.
    auto dashboardOf = [&current](RootView& r) {
        return CommandCenterController::Dependencies{.engine = current->engine,
                                                     .hooks = r.controller().hooks()};
    };
    const Case cases[] = {
        {"top bar New",
         [](RootView& r) { g_signal_emit_by_name(r.topBar()->primaryButton().gobj(), "clicked"); },
         true, std::nullopt},
        {"Ctrl+N", [](RootView& r) { r.newChat(); }, false, std::nullopt},
        {"dashboard New Chat",
         [&dashboardOf](RootView& r) {
             // The test's reference to this controller ends with the statement, before the
             // question is answered, so the answer has to work without the test keeping the
             // controller alive.
             std::make_shared<CommandCenterController>(dashboardOf(r))->newChat();
         },
         true, std::nullopt},
        {"suggestion card",
         [&dashboardOf](RootView& r) {
             std::make_shared<CommandCenterController>(dashboardOf(r))
                 ->askAgent(kDashboardSuggestions[2]);
         },
         true, suggestion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each answer gets a new world and window, so a discard in one run cannot empty the
        // other's engine.
        for (const bool agree : {false, true}) {
            SCOPED_TRACE(agree ? "discard" : "cancel");
            test::ShellWorld world;
            current = &world;
            Shown shown(world);
            RootView& root = *shown.root;
            ASSERT_NE(root.topBar(), nullptr);
            world.engine->setTranscript({ChatMessage{.text = "Earlier question"}});
            AgentEngineTestPeer::setPendingChanges(*world.engine,
                                                   {PendingChange{}, PendingChange{}});
            const Destination before = root.controller().shownDestination();
            // The chat screen takes a handed prompt into its composer at once, so it is caught
            // as it is handed.
            std::vector<std::string> handed;
            world.engine->signalChanged().connect(
                [&handed, engine = world.engine.get()](AgentEngine::Property property) {
                    // The property is also announced when the prompt is taken and cleared, so only
                    // announcements that find a prompt are counted.
                    if (property == AgentEngine::Property::PrefilledPrompt &&
                        engine->prefilledPrompt()) {
                        handed.push_back(*engine->prefilledPrompt());
                    }
                });

            c.trigger(root);
            // The question must be up as soon as the trigger returns, even when it came from a
            // controller outside the view.
            AdwMessageDialog* question = root.discardQuestion();
            ASSERT_NE(question, nullptr);
            EXPECT_STREQ(adw_message_dialog_get_heading(question), "Discard 2 staged changes?");
            // Nothing happens before the answer.
            EXPECT_EQ(world.engine->pendingChanges().size(), 2u);
            EXPECT_EQ(world.engine->transcript().size(), 1u);
            EXPECT_TRUE(handed.empty());

            clickResponse(question, agree ? "Discard" : "Cancel");
            EXPECT_EQ(root.discardQuestion(), nullptr);
            if (agree) {
                EXPECT_TRUE(world.engine->pendingChanges().empty());
                EXPECT_TRUE(world.engine->transcript().empty());
                // Comparing whole lists also checks the count: the suggestion is handed over
                // exactly once, and the other triggers hand over nothing.
                EXPECT_EQ(handed, c.prompt ? std::vector<std::string>{*c.prompt}
                                           : std::vector<std::string>{});
                EXPECT_EQ(root.controller().shownDestination(),
                          c.navigates ? Destination::Agent : before);
            } else {
                EXPECT_EQ(world.engine->pendingChanges().size(), 2u);
                EXPECT_EQ(world.engine->transcript().size(), 1u);
                EXPECT_TRUE(handed.empty());
                EXPECT_EQ(root.controller().shownDestination(), before);
            }
        }
    }
}

TEST(RootViewNewChatTest, WithoutStagedChangesNothingIsAskedAndOneChangeIsSingular) {
    test::ShellWorld world;
    Shown shown(world);
    world.engine->setTranscript({ChatMessage{.text = "Earlier question"}});
    // With no staged changes there is nothing to lose, so the transcript is cleared within the
    // call.
    shown.root->newChat();
    EXPECT_EQ(shown.root->discardQuestion(), nullptr);
    EXPECT_TRUE(world.engine->transcript().empty());

    EXPECT_EQ(RootController::discardHeading(1), "Discard 1 staged change?");
    // The transcript is empty by now, so the question that follows can come only from the single
    // staged change.
    AgentEngineTestPeer::setPendingChanges(*world.engine, {PendingChange{}});
    shown.root->newChat();
    ASSERT_NE(shown.root->discardQuestion(), nullptr);
    EXPECT_STREQ(adw_message_dialog_get_heading(shown.root->discardQuestion()),
                 "Discard 1 staged change?");
}

}  // namespace
}  // namespace qv
