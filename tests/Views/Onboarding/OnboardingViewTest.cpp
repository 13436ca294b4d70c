/*
 * Drives the onboarding view by pressing its buttons and reads the outcome from the widgets and
 * the settings store. OnboardingViewRig holds the store and makes a new controller on it for each
 * view, so a later view sees the settings an earlier one left. Tests that need layout, mapping or
 * focus put the view on a ScreenStage and let it settle first; the last two do without a stage.
 * Two tests change Gtk::Settings, which the whole process shares, and set it again at the end.
 */
#include "Views/Onboarding/OnboardingView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Core/Keychain.h"
#include "Platform/Core/SecretStore.h"
#include "Services/Settings/SettingsStore.h"
#include "Support/TempDir.h"
#include "Support/Ui/Owned.h"
#include "Views/ScreenStage.h"
#include "Views/Shared/Layout.h"

namespace qv {
namespace {

using test::ScreenStage;

// dir stands before settings because members are initialised in order and the store's path is
// built from dir. Destruction runs in reverse, so the rig lets go of the store before the folder
// goes.
struct OnboardingViewRig {
    test::TempDir dir;
    std::shared_ptr<SettingsStore> settings = std::make_shared<SettingsStore>(
        dir / "settings.json", std::make_shared<Keychain>(std::make_shared<MemorySecretStore>()));

    std::shared_ptr<OnboardingController> controller() const {
        return std::make_shared<OnboardingController>(
            OnboardingController::Dependencies{.settings = settings});
    }
    bool completed() const { return settings->hasCompletedOnboarding(); }
};

// The page shown, read from the widgets: the visible page's index and the indicator's wide dot.
struct Shown {
    std::string page;
    // Stays -1 when no dot has the wide width, so a half-finished layout cannot be taken for page
    // 0.
    int wideDot = -1;
};

Shown shown(OnboardingView& view) {
    Shown s;
    s.page = view.pageStack().get_visible_child_name();
    const auto& dots = view.indicatorDots();
    for (std::size_t i = 0; i < dots.size(); ++i) {
        // 22 is the width of the current page's dot once it is laid out; were two dots that wide,
        // the last would be reported.
        if (dots[i]->get_width() == 22) s.wideDot = static_cast<int>(i);
    }
    return s;
}

}  // namespace

TEST(OnboardingViewTest, ButtonsAndIndicatorFollowThePage) {
    OnboardingViewRig rig;
    auto* view = layout::make<OnboardingView>(rig.controller());
    ScreenStage stage;
    // Without animations the indicator's widths settle at once.
    Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
    ASSERT_TRUE(stage.show(*view, 760, 620));
    ScreenStage::settle();

    // Each step names the button to press and the state expected after it. The first presses
    // nothing and checks the opening page; the back step from page2 to page1 checks that indicator
    // and labels follow backwards too.
    struct Step {
        const char* press;
        const char* page;
        bool back;
        const char* main;
    } steps[] = {
        {"", "page0", false, "Continue"},    {"main", "page1", true, "Continue"},
        {"main", "page2", true, "Continue"}, {"back", "page1", true, "Continue"},
        {"main", "page2", true, "Continue"}, {"main", "page3", true, "Get Started"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.press) + " -> " + s.page);
        if (std::string(s.press) == "main") test::press(view->mainButton());
        if (std::string(s.press) == "back") test::press(view->backButton());
        // Layout runs on the frame clock, which a loaded machine delays past any fixed wait.
        test::spinUntil([&] {
            Shown w = shown(*view);
            // The page's digit is the dot's index: for "page2" s.page[4] is '2', and '2' - '0'
            // gives 2. The wait needs both to match, since the stack can switch before the dots
            // have their new widths.
            return w.page == s.page && w.wideDot == s.page[4] - '0';
        });
        Shown now = shown(*view);
        EXPECT_EQ(now.page, s.page);
        EXPECT_EQ(now.wideDot, s.page[4] - '0');
        EXPECT_TRUE(view->skipButton().get_visible());
        EXPECT_EQ(view->backButton().get_visible(), s.back);
        EXPECT_EQ(view->mainButton().get_label(), s.main);
        EXPECT_FALSE(rig.completed());
    }
    Gtk::Settings::get_default()->property_gtk_enable_animations() = true;
}

// The buttons a window-controls widget shows, by their style class ("close", "minimize").
std::vector<Gtk::Button*> controlButtons(Gtk::Widget& controls) {
    std::vector<Gtk::Button*> found;
    // Walks the widget tree with a stack of its own instead of recursion. Children of buttons are
    // searched too, and the last child is visited first, so the result does not follow the order
    // on screen.
    std::vector<Gtk::Widget*> pending{&controls};
    while (!pending.empty()) {
        Gtk::Widget* widget = pending.back();
        pending.pop_back();
        if (auto* button = dynamic_cast<Gtk::Button*>(widget)) found.push_back(button);
        for (Gtk::Widget* c = widget->get_first_child(); c; c = c->get_next_sibling()) {
            pending.push_back(c);
        }
    }
    return found;
}

Gtk::Button* controlButton(OnboardingView& view, const char* styleClass) {
    // The decoration layout decides which side holds a button, so both sides are searched, start
    // first; nullptr means neither has it.
    for (Gtk::WindowControls* controls : {&view.startControls(), &view.endControls()}) {
        for (Gtk::Button* button : controlButtons(*controls)) {
            if (button->has_css_class(styleClass)) return button;
        }
    }
    return nullptr;
}

bool hasShortcut(Gtk::Widget& widget, guint key, GdkModifierType modifiers) {
    // The observed list, the trigger and the items from g_list_model_get_item all come with a
    // reference the caller owns, hence the unrefs. A shortcut controller is itself a list of its
    // shortcuts.
    GListModel* controllers = gtk_widget_observe_controllers(widget.gobj());
    GtkShortcutTrigger* wanted = gtk_keyval_trigger_new(key, modifiers);
    bool found = false;
    for (guint i = 0; i < g_list_model_get_n_items(controllers) && !found; ++i) {
        auto* controller = static_cast<GObject*>(g_list_model_get_item(controllers, i));
        if (GTK_IS_SHORTCUT_CONTROLLER(controller)) {
            GListModel* shortcuts = G_LIST_MODEL(controller);
            for (guint j = 0; j < g_list_model_get_n_items(shortcuts) && !found; ++j) {
                auto* shortcut = static_cast<GtkShortcut*>(g_list_model_get_item(shortcuts, j));
                found = gtk_shortcut_trigger_equal(gtk_shortcut_get_trigger(shortcut), wanted);
                g_object_unref(shortcut);
            }
        }
        g_object_unref(controller);
    }
    g_object_unref(wanted);
    g_object_unref(controllers);
    return found;
}

TEST(OnboardingViewTest, TheWindowCanBeMovedMinimisedAndClosedOnEveryPage) {
    // The desktop decides which window buttons show and where; this one shows all three.
    auto settings = Gtk::Settings::get_default();
    const Glib::ustring layout = settings->property_gtk_decoration_layout().get_value();
    settings->property_gtk_decoration_layout() = "icon:minimize,maximize,close";
    OnboardingViewRig rig;
    auto* view = layout::make<OnboardingView>(rig.controller());
    ScreenStage stage;
    // Closing must hide the window rather than destroy it, because the test still asks the window
    // for its visibility afterwards.
    stage.window().set_hide_on_close(true);
    ASSERT_TRUE(stage.show(*view, 1180, 780));
    ScreenStage::settle();

    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        // A strip across the top: dragging it anywhere but on a button moves the window.
        Gtk::WindowHandle& strip = view->titleStrip();
        ASSERT_TRUE(strip.get_mapped());
        const graphene_rect_t bounds = test::boundsIn(strip, *view);
        EXPECT_EQ(bounds.origin.y, 0);
        EXPECT_EQ(bounds.size.width, view->get_width());
        EXPECT_GE(bounds.size.height, 30);
        // The middle of the strip must hit the strip or something inside it; a page widget lying
        // over it would take the drag instead.
        Gtk::Widget* picked = view->pick(view->get_width() / 2.0, bounds.size.height / 2.0);
        ASSERT_NE(picked, nullptr);
        EXPECT_TRUE(picked == &strip || picked->is_ancestor(strip));
        // The window's buttons, reachable with the keyboard too.
        for (const char* name : {"minimize", "close"}) {
            SCOPED_TRACE(name);
            Gtk::Button* button = controlButton(*view, name);
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->get_mapped());
            EXPECT_TRUE(button->get_focusable());
            EXPECT_TRUE(button->is_ancestor(strip));
        }
        // The last page is left alone, because pressing its main button would complete onboarding
        // and spoil the check after closing.
        if (page < 3) test::press(view->mainButton());
        ScreenStage::settle();
    }
    // The keyboard's move, as desktops bind it.
    EXPECT_TRUE(hasShortcut(*view, GDK_KEY_F7, GDK_ALT_MASK));

    // Close closes the window, leaving the introduction unfinished.
    Gtk::Button* close = controlButton(*view, "close");
    ASSERT_NE(close, nullptr);
    test::press(*close);
    ASSERT_TRUE(test::spinUntil([&] { return !stage.window().get_visible(); }));
    EXPECT_FALSE(rig.completed());
    settings->property_gtk_decoration_layout() = layout;
}

TEST(OnboardingViewTest, ReturnPressesTheMainButton) {
    OnboardingViewRig rig;
    auto* view = layout::make<OnboardingView>(rig.controller());
    ScreenStage stage;
    ASSERT_TRUE(stage.show(*view, 760, 620));
    ScreenStage::settle();
    EXPECT_EQ(stage.window().get_default_widget(), &view->mainButton());
    // The focus widget, whether or not the window is active: tests share one display.
    EXPECT_EQ(stage.window().get_focus(), &view->mainButton());

    for (int page = 0; page < 3; ++page) test::press(view->mainButton());
    ASSERT_EQ(view->mainButton().get_label(), "Get Started");
    // What Return does in the window: the default widget's action.
    gtk_widget_activate_default(GTK_WIDGET(view->gobj()));
    EXPECT_TRUE(test::spinUntil([&] { return rig.completed(); }));
}

TEST(OnboardingViewTest, SkipCompletesFromEveryPage) {
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        // A new rig for each page, since completion stored by one round would make the next
        // round's check pass by itself.
        OnboardingViewRig rig;
        test::Owned view(layout::make<OnboardingView>(rig.controller()));
        for (int i = 0; i < page; ++i) test::press(view->mainButton());
        test::press(view->skipButton());
        EXPECT_TRUE(rig.completed());
    }
}

TEST(OnboardingViewTest, ANewViewStartsOnTheFirstPage) {
    OnboardingViewRig rig;
    {
        // Leaves the first view on page2 and ends it before the second is made on the same store.
        // Had the page been stored, the second would not open on page0.
        test::Owned first(layout::make<OnboardingView>(rig.controller()));
        test::press(first->mainButton());
        test::press(first->mainButton());
    }
    test::Owned again(layout::make<OnboardingView>(rig.controller()));
    EXPECT_EQ(again->pageStack().get_visible_child_name(), "page0");
    EXPECT_FALSE(again->backButton().get_visible());
    EXPECT_EQ(again->mainButton().get_label(), "Continue");
}

}  // namespace qv
