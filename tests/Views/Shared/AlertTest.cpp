#include "Views/Shared/Alert.h"

#include <adwaita.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include <functional>
#include <vector>

namespace qv {
namespace {

void eachDescendant(GtkWidget* widget, const std::function<void(GtkWidget*)>& visit) {
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
         child = gtk_widget_get_next_sibling(child)) {
        visit(child);
        eachDescendant(child, visit);
    }
}

// libadwaita relates each answer's mnemonic label to its button, and GTK 4.8 then reads the
// label twice ("Later Later"); every alert's buttons are named by their content alone, also
// after an answer is relabelled, and nothing in the alert is read by its type name.
TEST(Alert, ButtonsAreNamedByTheirLabelOnceAndNothingByItsType) {
    Gtk::Window parent;
    AdwMessageDialog* dialog = alert::create(parent.gobj(), "Update available", "Notes");
    alert::addResponse(dialog, "install", "Install & Relaunch");
    alert::addResponse(dialog, "later", "_Later");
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
    EXPECT_GE(buttons, 2);
    EXPECT_EQ(squeezers, 1);
    gtk_window_destroy(GTK_WINDOW(dialog));
}

}  // namespace
}  // namespace qv
