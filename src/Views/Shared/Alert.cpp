#include "Views/Shared/Alert.h"

#include <adwaita.h>

#include <gtkmm/widget.h>

#include "DesignSystem/Components/Decorative.h"

namespace qv::alert {
namespace {

template <class Visit>
void eachAlertDescendant(GtkWidget* widget, const Visit& visit) {
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
         child = gtk_widget_get_next_sibling(child)) {
        visit(child);
        eachAlertDescendant(child, visit);
    }
}

}  // namespace

AdwMessageDialog* create(GtkWindow* parent, const char* heading, const char* body) {
    auto* dialog = ADW_MESSAGE_DIALOG(adw_message_dialog_new(parent, heading, nullptr));
    if (body != nullptr) adw_message_dialog_set_body(dialog, body);
    // The squeezer that picks a row or a column of buttons has the plain widget role, which
    // GTK 4.8 reads out by its type name ("AdwSqueezer").
    eachAlertDescendant(GTK_WIDGET(dialog), [](GtkWidget* widget) {
        if (ADW_IS_SQUEEZER(widget)) a11y::layoutOnly(*Glib::wrap(widget));
    });
    return dialog;
}

void addResponse(AdwMessageDialog* alert, const char* id, const char* label) {
    adw_message_dialog_add_response(alert, id, label);
    // libadwaita gives each button a mnemonic label, which GTK 4.8 relates to the button as
    // naming it; the name then holds the label twice ("Later Later"). Named by its content
    // alone, the button reads its label once, also after the label changes.
    eachAlertDescendant(GTK_WIDGET(alert), [](GtkWidget* widget) {
        if (GTK_IS_BUTTON(widget)) {
            gtk_accessible_reset_relation(GTK_ACCESSIBLE(widget),
                                          GTK_ACCESSIBLE_RELATION_LABELLED_BY);
        }
    });
}

}  // namespace qv::alert
