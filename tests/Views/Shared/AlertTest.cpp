#include "Views/Shared/Alert.h"

#include <adwaita.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/label.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Views/ScreenStage.h"
#include "Views/Shared/WindowSlot.h"

namespace qv {
namespace {

void eachDescendant(GtkWidget* widget, const std::function<void(GtkWidget*)>& visit) {
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
         child = gtk_widget_get_next_sibling(child)) {
        visit(child);
        eachDescendant(child, visit);
    }
}

// Clicks the answer's own button, so that the alert closes as it does for a user.
void click(AdwMessageDialog* dialog, const std::string& label) {
    GtkWidget* found = nullptr;
    eachDescendant(GTK_WIDGET(dialog), [&](GtkWidget* widget) {
        if (!found && GTK_IS_BUTTON(widget) && gtk_widget_get_mapped(widget) &&
            gtk_button_get_label(GTK_BUTTON(widget)) == label) {
            found = widget;
        }
    });
    ASSERT_NE(found, nullptr) << label;
    g_signal_emit_by_name(found, "clicked");
}

// An owner on a stage, a slot, and a question whose answers count their calls.
struct AlertRig {
    test::ScreenStage stage;
    Gtk::Label owner{"Owner"};
    WindowSlot slot;
    std::map<std::string, int> calls;

    AdwMessageDialog* ask(bool installKeepsOpen = false) {
        auto count = [this](const char* id) { return [this, id] { ++calls[id]; }; };
        return alert::ask(
            slot, owner,
            {.heading = "Discard 2 staged changes?",
             .body = "They are lost.",
             .responses = {{"cancel", "_Keep", count("cancel")},
                           {"install", "Install", count("install"), alert::Look::Suggested,
                            installKeepsOpen},
                           {"discard", "Discard", count("discard"), alert::Look::Destructive}},
             .defaultResponse = "cancel",
             .cancelResponse = "cancel"});
    }
};

// libadwaita relates each answer's mnemonic label to its button, and GTK 4.8 then reads the
// label twice ("Later Later"); every alert's buttons are named by their content alone, also
// after an answer is relabelled, and nothing in the alert is read by its type name.
TEST(Alert, ButtonsAreNamedByTheirLabelOnceAndNothingByItsType) {
    AlertRig rig;
    ASSERT_TRUE(rig.stage.show(rig.owner, 800, 600));
    AdwMessageDialog* dialog = rig.ask();
    adw_message_dialog_set_response_label(dialog, "install", "Installing\u2026");

    int buttons = 0;
    int squeezers = 0;
    eachDescendant(GTK_WIDGET(dialog), [&](GtkWidget* widget) {
        if (GTK_IS_BUTTON(widget)) {
            ++buttons;
            EXPECT_FALSE(gtk_test_accessible_has_relation(GTK_ACCESSIBLE(widget),
                                                          GTK_ACCESSIBLE_RELATION_LABELLED_BY))
                << gtk_button_get_label(GTK_BUTTON(widget));
        }
        if (ADW_IS_SQUEEZER(widget)) {
            ++squeezers;
            EXPECT_NE(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget)),
                      GTK_ACCESSIBLE_ROLE_WIDGET);
        }
    });
    // One button per answer for each of the two layouts libadwaita 1.2 keeps.
    EXPECT_GE(buttons, 6);
    EXPECT_EQ(squeezers, 1);
}

TEST(Alert, IsHeldOverTheOwnersWindowWithItsDefaultAndCancel) {
    AlertRig rig;
    ASSERT_TRUE(rig.stage.show(rig.owner, 800, 600));
    AdwMessageDialog* dialog = rig.ask();
    EXPECT_EQ(rig.slot.gobj(), GTK_WINDOW(dialog));
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), rig.stage.window().gobj());
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dialog)));
    EXPECT_STREQ(adw_message_dialog_get_heading(dialog), "Discard 2 staged changes?");
    EXPECT_STREQ(adw_message_dialog_get_body(dialog), "They are lost.");
    EXPECT_STREQ(adw_message_dialog_get_default_response(dialog), "cancel");
    EXPECT_STREQ(adw_message_dialog_get_close_response(dialog), "cancel");
    EXPECT_EQ(adw_message_dialog_get_response_appearance(dialog, "discard"),
              ADW_RESPONSE_DESTRUCTIVE);
    EXPECT_EQ(adw_message_dialog_get_response_appearance(dialog, "install"),
              ADW_RESPONSE_SUGGESTED);
}

// However the alert is answered, one callback runs, once, and the alert goes; an answer given
// again to the same alert, or to one whose slot has gone, runs nothing.
TEST(Alert, EachAnswerReachesItsCallbackOnce) {
    struct Case {
        const char* what;
        std::function<void(AdwMessageDialog*)> answer;
        std::map<std::string, int> calls;
    };
    const Case cases[] = {
        {"its button", [](AdwMessageDialog* d) { click(d, "Discard"); }, {{"discard", 1}}},
        {"given in code",
         [](AdwMessageDialog* d) { adw_message_dialog_response(d, "discard"); },
         {{"discard", 1}}},
        {"closed", [](AdwMessageDialog* d) { gtk_window_close(GTK_WINDOW(d)); }, {{"cancel", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AlertRig rig;
        ASSERT_TRUE(rig.stage.show(rig.owner, 800, 600));
        AdwMessageDialog* dialog = rig.ask();
        g_object_ref(dialog);
        c.answer(dialog);
        EXPECT_EQ(rig.calls, c.calls);
        EXPECT_TRUE(rig.slot.empty());
        adw_message_dialog_response(dialog, "discard");
        adw_message_dialog_response(dialog, "cancel");
        EXPECT_EQ(rig.calls, c.calls);
        g_object_unref(dialog);
    }
}

TEST(Alert, AnAnswerThatKeepsItOpenRunsOnceAndADisabledAnswerIsNotGiven) {
    AlertRig rig;
    ASSERT_TRUE(rig.stage.show(rig.owner, 800, 600));
    AdwMessageDialog* dialog = rig.ask(true);
    click(dialog, "Install");
    EXPECT_EQ(rig.slot.gobj(), GTK_WINDOW(dialog));
    adw_message_dialog_response(dialog, "install");
    EXPECT_EQ(rig.calls, (std::map<std::string, int>{{"install", 1}}));

    // While its answers are disabled, neither they nor closing take it away.
    adw_message_dialog_set_response_enabled(dialog, "cancel", FALSE);
    adw_message_dialog_set_response_enabled(dialog, "discard", FALSE);
    gtk_window_close(GTK_WINDOW(dialog));
    adw_message_dialog_response(dialog, "discard");
    EXPECT_EQ(rig.slot.gobj(), GTK_WINDOW(dialog));
    EXPECT_EQ(rig.calls, (std::map<std::string, int>{{"install", 1}}));

    adw_message_dialog_set_response_enabled(dialog, "discard", TRUE);
    adw_message_dialog_response(dialog, "discard");
    EXPECT_EQ(rig.calls, (std::map<std::string, int>{{"install", 1}, {"discard", 1}}));
    EXPECT_TRUE(rig.slot.empty());
}

// The view that asked is gone: its slot took the alert with it, and an answer still given to
// the alert runs nothing of the view's.
TEST(Alert, AnAnswerAfterTheOwnerIsGoneRunsNothing) {
    test::ScreenStage stage;
    Gtk::Label owner("Owner");
    ASSERT_TRUE(stage.show(owner, 800, 600));
    int calls = 0;
    AdwMessageDialog* dialog = nullptr;
    {
        WindowSlot slot;
        dialog = alert::ask(slot, owner,
                            {.heading = "Question",
                             .responses = {{"ok", "OK", [&calls] { ++calls; }}},
                             .cancelResponse = "ok"});
        g_object_ref(dialog);
    }
    bool listed = false;
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        listed = listed || window->gobj() == GTK_WINDOW(dialog);
    }
    EXPECT_FALSE(listed);
    adw_message_dialog_response(dialog, "ok");
    EXPECT_EQ(calls, 0);
    g_object_unref(dialog);
}

// Answering may ask again into the same slot: the new alert stays, and only the first answer ran.
TEST(Alert, AnAnswerThatAsksAgainLeavesTheNewAlertOpen) {
    AlertRig rig;
    ASSERT_TRUE(rig.stage.show(rig.owner, 800, 600));
    AdwMessageDialog* second = nullptr;
    alert::ask(rig.slot, rig.owner,
               {.heading = "First",
                .responses = {{"again", "Again", [&] { second = rig.ask(); }}},
                .cancelResponse = "again"});
    adw_message_dialog_response(ADW_MESSAGE_DIALOG(rig.slot.gobj()), "again");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(rig.slot.gobj(), GTK_WINDOW(second));
    EXPECT_TRUE(rig.calls.empty());
}

}  // namespace
}  // namespace qv
