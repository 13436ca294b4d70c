#include "Views/Shared/SheetSlot.h"

#include <gtest/gtest.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <functional>
#include <string>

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
    SheetSlot slot;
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

TEST(SheetSlotTest, HoldsOneSheetAttachedToTheOwnersWindowAndMakesAnotherOnlyOnceItHasGone) {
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
    EXPECT_EQ(rig.slot.present(rig.owner, [] { return nullptr; }), nullptr);
    EXPECT_EQ(rig.slot.get(), nullptr);
    EXPECT_NE(rig.present(), nullptr);
}

TEST(SheetSlotTest, ForgetsTheSheetHoweverItGoesAndTellsOnlyWhenItIsDestroyed) {
    struct Case {
        const char* name;
        std::function<void(SheetSlot&, Sheet&)> end;
        int gone;
    };
    const Case cases[] = {
        {"Escape", [](SheetSlot&, Sheet& sheet) { test::pressEscape(sheet); }, 1},
        {"its own close", [](SheetSlot&, Sheet& sheet) { sheet.close(); }, 1},
        {"destroyed from outside", [](SheetSlot&, Sheet& sheet) { sheet.destroy(); }, 1},
        {"closed by the slot", [](SheetSlot& slot, Sheet&) { slot.close(); }, 1},
        {"destroyed by the slot", [](SheetSlot& slot, Sheet&) { slot.destroyNow(); }, 1},
        {"dismissed for later", [](SheetSlot& slot, Sheet&) { slot.dismissLater(); }, 0},
        {"let go, then closing itself",
         [](SheetSlot& slot, Sheet& sheet) {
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

TEST(SheetSlotTest, GoingWithItsOwnerDestroysTheSheetWithoutTellingAnyone) {
    test::ScreenStage stage;
    Gtk::Label owner("Owner");
    ASSERT_TRUE(stage.show(owner, 800, 600));
    bool destroyed = false;
    int gone = 0;
    {
        SheetSlot slot;
        Sheet* sheet = slot.present(owner, makeProbe, [&] { ++gone; });
        ASSERT_NE(sheet, nullptr);
        sheet->signal_destroy().connect([&] { destroyed = true; });
    }
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(gone, 0);
}

}  // namespace
}  // namespace qv
