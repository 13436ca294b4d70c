#include "Views/Shared/Alert.h"

#include <adwaita.h>

#include <gtkmm/widget.h>

#include <memory>
#include <string_view>
#include <utility>

#include "DesignSystem/Components/Decorative.h"
#include "Views/Shared/WindowSlot.h"

namespace qv::alert {
namespace {

using Answer = std::function<void(const char*)>;

template <class Visit>
void eachAlertDescendant(GtkWidget* widget, const Visit& visit) {
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
         child = gtk_widget_get_next_sibling(child)) {
        visit(child);
        eachAlertDescendant(child, visit);
    }
}

AdwResponseAppearance appearance(Look look) {
    switch (look) {
        case Look::Plain:
            return ADW_RESPONSE_DEFAULT;
        case Look::Suggested:
            return ADW_RESPONSE_SUGGESTED;
        case Look::Destructive:
            return ADW_RESPONSE_DESTRUCTIVE;
    }
    return ADW_RESPONSE_DEFAULT;
}

AdwMessageDialog* build(const Question& question) {
    auto* dialog =
        ADW_MESSAGE_DIALOG(adw_message_dialog_new(nullptr, question.heading.c_str(), nullptr));
    if (question.body) adw_message_dialog_set_body(dialog, question.body->c_str());
    for (const Response& response : question.responses) {
        adw_message_dialog_add_response(dialog, response.id.c_str(), response.label.c_str());
        adw_message_dialog_set_response_appearance(dialog, response.id.c_str(),
                                                   appearance(response.look));
    }
    if (question.defaultResponse) {
        adw_message_dialog_set_default_response(dialog, question.defaultResponse->c_str());
    }
    adw_message_dialog_set_close_response(dialog, question.cancelResponse.c_str());
    eachAlertDescendant(GTK_WIDGET(dialog), [](GtkWidget* widget) {
        // The squeezer that picks a row or a column of buttons has the plain widget role, which
        // GTK 4.8 reads out by its type name ("AdwSqueezer").
        if (ADW_IS_SQUEEZER(widget)) a11y::layoutOnly(*Glib::wrap(widget));
        // libadwaita gives each button a mnemonic label, which GTK 4.8 relates to the button as
        // naming it; the name then holds the label twice ("Later Later"). Named by its content
        // alone, the button reads its label once, also after the label changes.
        if (GTK_IS_BUTTON(widget)) {
            gtk_accessible_reset_relation(GTK_ACCESSIBLE(widget),
                                          GTK_ACCESSIBLE_RELATION_LABELLED_BY);
        }
    });
    return dialog;
}

}  // namespace

AdwMessageDialog* ask(WindowSlot& slot, Gtk::Widget& owner, Question question,
                      std::function<void()> onGone) {
    AdwMessageDialog* dialog = build(question);
    slot.replace(owner, GTK_WINDOW(dialog), std::move(onGone));
    auto responses = std::make_shared<std::vector<Response>>(std::move(question.responses));
    Answer answer = slot.tie(
        [dialog, responses, close = slot.tie([&slot] { slot.destroyNow(); })](const char* id) {
            const std::string_view given = id ? id : "";
            Response* response = nullptr;
            for (Response& candidate : *responses) {
                if (candidate.id == given) response = &candidate;
            }
            if (response && !adw_message_dialog_get_response_enabled(dialog, id)) return;
            const bool keepsOpen = response && response->keepsOpen;
            // Taken out first: the answer may close this very alert.
            std::function<void()> chosen =
                response ? std::exchange(response->chosen, nullptr) : std::function<void()>();
            if (chosen) chosen();
            if (!keepsOpen) close();
        });
    g_signal_connect_data(
        dialog, "response",
        G_CALLBACK(+[](AdwMessageDialog*, const char* id, Answer* given) { (*given)(id); }),
        new Answer(std::move(answer)),
        +[](gpointer data, GClosure*) { delete static_cast<Answer*>(data); }, GConnectFlags(0));
    // The alert would close itself on any answer; the answer closes it instead, so that one may
    // keep it open. After the alert's own handler, which turns Escape into the cancel answer.
    g_signal_connect_after(dialog, "close-request",
                           G_CALLBACK(+[](GtkWindow*) -> gboolean { return TRUE; }), nullptr);
    return dialog;
}

}  // namespace qv::alert
