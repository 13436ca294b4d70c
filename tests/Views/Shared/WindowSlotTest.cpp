#include "Views/Shared/WindowSlot.h"

#include <gtest/gtest.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Support/Ui/Keys.h"
#include "Views/ScreenStage.h"
#include "Views/Shared/Layout.h"
#include "Views/Shared/Sheet.h"

namespace qv {
namespace {

class SlotProbeSheet : public Sheet {
public:
    SlotProbeSheet(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>&) : Sheet(cobject) {}
};

int hiddenWindows() {
    int hidden = 0;
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) hidden += !window->get_visible();
    return hidden;
}

SlotProbeSheet* makeProbe() {
    return Gtk::manage(
        Gtk::Builder::get_widget_derived<SlotProbeSheet>(layout::load("MemorySheet.ui"), "root"));
}

// A stage with an owner on it, a slot, and counts of what the slot did.
struct SlotRig {
    test::ScreenStage stage;
    Gtk::Label owner{"Owner"};
    WindowSlot slot;
    int made = 0;
    int gone = 0;
    bool emptyWhenGone = false;

    Sheet* present() {
        return slot.present(
            owner,
            [this] {
                ++made;
                return makeProbe();
            },
            [this] {
                ++gone;
                emptyWhenGone = slot.get() == nullptr;
            });
    }
};

TEST(WindowSlotTest, HoldsOneSheetAttachedToTheOwnersWindowAndMakesAnotherOnlyOnceItHasGone) {
    SlotRig rig;
    ASSERT_TRUE(rig.stage.show(rig.owner, 800, 600));

    Sheet* first = rig.present();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(rig.slot.get(), first);
    EXPECT_EQ(rig.slot.as<SlotProbeSheet>(), first);
    EXPECT_EQ(first->get_transient_for(), &rig.stage.window());
    EXPECT_TRUE(first->get_modal());
    EXPECT_TRUE(first->get_visible());

    // A second request brings the open sheet forward and makes nothing.
    EXPECT_EQ(rig.present(), first);
    EXPECT_EQ(rig.made, 1);

    rig.slot.destroyNow();
    EXPECT_EQ(rig.slot.get(), nullptr);
    EXPECT_EQ(rig.gone, 1);

    Sheet* second = rig.present();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(rig.made, 2);
    EXPECT_EQ(rig.slot.get(), second);

    // A maker that declines opens nothing, and the slot stays empty for the next request.
    rig.slot.destroyNow();
    EXPECT_EQ(rig.slot.present(rig.owner, []() -> Sheet* { return nullptr; }), nullptr);
    EXPECT_EQ(rig.slot.get(), nullptr);
    EXPECT_NE(rig.present(), nullptr);
}

TEST(WindowSlotTest, ForgetsTheSheetHoweverItGoesAndTellsOnlyWhenItIsDestroyed) {
    struct Case {
        const char* name;
        std::function<void(WindowSlot&, Sheet&)> end;
        int gone;
    };
    const Case cases[] = {
        {"Escape", [](WindowSlot&, Sheet& sheet) { test::pressEscape(sheet); }, 1},
        {"its own close", [](WindowSlot&, Sheet& sheet) { sheet.close(); }, 1},
        {"destroyed from outside", [](WindowSlot&, Sheet& sheet) { sheet.destroy(); }, 1},
        {"closed by the slot", [](WindowSlot& slot, Sheet&) { slot.close(); }, 1},
        {"destroyed by the slot", [](WindowSlot& slot, Sheet&) { slot.destroyNow(); }, 1},
        {"dismissed for later", [](WindowSlot& slot, Sheet&) { slot.dismissLater(); }, 0},
        {"let go, then closing itself",
         [](WindowSlot& slot, Sheet& sheet) {
             slot.forget();
             sheet.close();
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SlotRig rig;
        ASSERT_TRUE(rig.stage.show(rig.owner, 800, 600));
        Sheet* sheet = rig.present();
        ASSERT_NE(sheet, nullptr);
        bool destroyed = false;
        sheet->signal_destroy().connect([&] { destroyed = true; });

        c.end(rig.slot, *sheet);
        EXPECT_EQ(rig.slot.get(), nullptr);
        EXPECT_EQ(rig.gone, c.gone);
        if (c.gone > 0) {
            EXPECT_TRUE(rig.emptyWhenGone);
        }
        // A sheet let go of is still destroyed, at the latest once the loop is idle, and is
        // never hidden on the way: GTK 4.8 crashes when a screen reader whose count of windows
        // went stale asks for one past the last shown and the last in its list is hidden.
        int hidden = hiddenWindows();
        EXPECT_TRUE(test::spinUntil([&] {
            hidden = std::max(hidden, hiddenWindows());
            return destroyed;
        }));
        EXPECT_EQ(hidden, 0);
        EXPECT_EQ(rig.gone, c.gone);
        EXPECT_EQ(rig.made, 1);
    }
}

TEST(WindowSlotTest, GoingWithItsOwnerDestroysTheSheetWithoutTellingAnyone) {
    test::ScreenStage stage;
    Gtk::Label owner("Owner");
    ASSERT_TRUE(stage.show(owner, 800, 600));
    bool destroyed = false;
    int gone = 0;
    {
        WindowSlot slot;
        Sheet* sheet = slot.present(owner, makeProbe, [&] { ++gone; });
        ASSERT_NE(sheet, nullptr);
        sheet->signal_destroy().connect([&] { destroyed = true; });
    }
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(gone, 0);
}

// The window the sheet stands over goes first: the sheet goes with it and the slot forgets it,
// telling once; a window of its own stays, and its slot keeps it.
TEST(WindowSlotTest, AWindowOverItsOwnersWindowGoesWithItAndAWindowBesideItStays) {
    auto* over = new Gtk::Window();
    over->present();
    WindowSlot sheetSlot;
    WindowSlot besideSlot;
    int gone = 0;
    Gtk::Window* sheet = sheetSlot.present(*over, makeProbe, [&] { ++gone; });
    auto* beside = besideSlot.presentBeside(over, [] { return Gtk::make_managed<Gtk::Window>(); });
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(beside, nullptr);
    EXPECT_EQ(beside->get_transient_for(), over);
    EXPECT_FALSE(beside->get_modal());
    EXPECT_FALSE(beside->get_destroy_with_parent());

    over->destroy();
    delete over;
    EXPECT_TRUE(sheetSlot.empty());
    EXPECT_EQ(gone, 1);
    EXPECT_EQ(besideSlot.get(), beside);
    EXPECT_TRUE(beside->get_visible());
}

TEST(WindowSlotTest, ATiedCallbackRunsOnlyWhileTheSlotHoldsThatWindow) {
    test::ScreenStage stage;
    Gtk::Label owner("Owner");
    ASSERT_TRUE(stage.show(owner, 800, 600));
    int runs = 0;
    std::function<void(int)> later;
    {
        WindowSlot slot;
        // Tied while nothing is held: never runs.
        auto early = slot.tie([&runs](int n) { runs += n; });
        slot.present(owner, makeProbe);
        early(100);
        EXPECT_EQ(runs, 0);

        auto tied = slot.tie([&runs](int n) { runs += n; });
        tied(1);
        EXPECT_EQ(runs, 1);

        // The window goes and another takes its place: the first one's callback stays dead.
        slot.close();
        tied(10);
        slot.present(owner, makeProbe);
        tied(10);
        EXPECT_EQ(runs, 1);

        later = slot.tie([&runs](int n) { runs += n; });
    }
    // The owner of the slot is gone.
    later(1000);
    EXPECT_EQ(runs, 1);
}

TEST(WindowSlotTest, AWindowMadeInCReplacesTheOneHeldAfterItHasGone) {
    test::ScreenStage stage;
    Gtk::Label owner("Owner");
    ASSERT_TRUE(stage.show(owner, 800, 600));
    WindowSlot slot;
    std::vector<std::string> gone;
    GtkWindow* first = GTK_WINDOW(gtk_window_new());
    slot.replace(owner, first, [&] { gone.push_back("first"); });
    EXPECT_EQ(slot.gobj(), first);
    EXPECT_EQ(gtk_window_get_transient_for(first), stage.window().gobj());
    EXPECT_TRUE(gtk_window_get_modal(first));

    GtkWindow* second = GTK_WINDOW(gtk_window_new());
    slot.replace(owner, second, [&] { gone.push_back("second"); });
    EXPECT_EQ(gone, std::vector<std::string>{"first"});
    EXPECT_EQ(slot.gobj(), second);

    gtk_window_destroy(second);
    EXPECT_EQ(gone, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(slot.empty());
}

// A picker is answered once, is let go then rather than kept hidden, and only one is open.
TEST(WindowSlotTest, APickerIsAnsweredOnceAndLetGo) {
    test::ScreenStage stage;
    Gtk::Label owner("Owner");
    ASSERT_TRUE(stage.show(owner, 800, 600));
    WindowSlot slot;
    std::vector<int> answers;
    bool heldWhileAnswering = false;
    auto picker = Gtk::FileChooserNative::create("Pick", Gtk::FileChooser::Action::OPEN);
    slot.ask(owner, picker, [&](int response) {
        answers.push_back(response);
        heldWhileAnswering = !slot.empty();
    });
    EXPECT_EQ(picker->get_transient_for(), &stage.window());
    EXPECT_TRUE(picker->get_modal());
    EXPECT_FALSE(slot.empty());
    slot.ask(owner, Gtk::FileChooserNative::create("Another", Gtk::FileChooser::Action::OPEN),
             [&](int response) { answers.push_back(-response); });

    g_signal_emit_by_name(picker->gobj(), "response", GTK_RESPONSE_CANCEL);
    g_signal_emit_by_name(picker->gobj(), "response", GTK_RESPONSE_ACCEPT);
    EXPECT_EQ(answers, std::vector<int>{GTK_RESPONSE_CANCEL});
    EXPECT_TRUE(heldWhileAnswering);
    EXPECT_TRUE(slot.empty());
    EXPECT_FALSE(picker->get_visible());
}

}  // namespace
}  // namespace qv
