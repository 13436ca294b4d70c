#include <adwaita.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "Controllers/Shell/UpdatePrompt.h"
#include "DesignSystem/Components/LinkOpener.h"
#include "Views/Shared/Alert.h"
#include "Views/Shell/RootView.h"

namespace qv {
namespace {

constexpr const char* kInstall = "install";
constexpr const char* kDownload = "download";
constexpr const char* kLater = "later";
constexpr const char* kOk = "ok";
constexpr const char* kCancel = "cancel";
constexpr const char* kDiscard = "discard";

struct AlertLink {
    RootView* view;
    RootController::Alert kind;
};

}  // namespace

AdwMessageDialog* RootView::alert(RootController::Alert kind) const {
    switch (kind) {
        case RootController::Alert::UpdateAvailable:
            return availableAlert_;
        case RootController::Alert::UpToDate:
            return upToDateAlert_;
        case RootController::Alert::UpdateError:
            return errorAlert_;
    }
    return nullptr;
}

void RootView::presentAlert(RootController::Alert kind) {
    if (!controller_->updaterStatus().present) return;
    AdwMessageDialog*& slot = kind == RootController::Alert::UpdateAvailable ? availableAlert_
                              : kind == RootController::Alert::UpToDate      ? upToDateAlert_
                                                                             : errorAlert_;
    // One alert of a kind at a time; a newer state replaces the old one's text.
    if (slot) gtk_window_destroy(GTK_WINDOW(slot));
    slot = nullptr;

    GtkWindow* parent = GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(gobj())));
    AdwMessageDialog* dialog = nullptr;
    switch (kind) {
        case RootController::Alert::UpdateAvailable: {
            const std::optional<UpdatePrompt> offered = controller_->updatePrompt();
            if (!offered) return;
            const UpdatePrompt& prompt = *offered;
            // The notes come from the feed: plain text, never markup.
            dialog = alert::create(parent, UpdatePrompt::kAvailableHeading, prompt.message.c_str());
            if (prompt.offersInstall) {
                alert::addResponse(dialog, kInstall, UpdatePrompt::kInstallTitle);
                adw_message_dialog_set_response_appearance(dialog, kInstall,
                                                           ADW_RESPONSE_SUGGESTED);
            }
            if (prompt.offersDownload) {
                alert::addResponse(dialog, kDownload, prompt.downloadTitle.c_str());
            }
            alert::addResponse(dialog, kLater, UpdatePrompt::kLaterTitle);
            adw_message_dialog_set_close_response(dialog, kLater);
            adw_message_dialog_set_default_response(dialog,
                                                    prompt.offersInstall ? kInstall : kLater);
            break;
        }
        case RootController::Alert::UpToDate: {
            const std::string body = controller_->upToDateMessage();
            dialog = alert::create(parent, UpdatePrompt::kUpToDateHeading, body.c_str());
            alert::addResponse(dialog, kOk, "OK");
            adw_message_dialog_set_close_response(dialog, kOk);
            break;
        }
        case RootController::Alert::UpdateError: {
            dialog = alert::create(parent, controller_->updateErrorHeading(),
                                   controller_->updateErrorText().c_str());
            alert::addResponse(dialog, kOk, "OK");
            adw_message_dialog_set_close_response(dialog, kOk);
            break;
        }
    }
    slot = dialog;
    refreshAlerts();

    auto* link = new AlertLink{this, kind};
    g_signal_connect_data(
        dialog, "response",
        G_CALLBACK(+[](AdwMessageDialog* d, const char* response, AlertLink* l) {
            RootView* view = l->view;
            RootController& controller = *view->controller_;
            const RootController::UpdaterStatus u = controller.updaterStatus();
            const bool offered = u.availableVersion.has_value();
            const std::string answer = response ? response : "";
            // While the install runs the alert is its progress: nothing else is answered.
            if (u.installing && d == view->availableAlert_) return;
            if (answer == kInstall && offered) {
                view->installShown_ = true;
                controller.installUpdate();
                view->refreshAlerts();
                return;
            }
            if (answer == kDownload && offered) {
                controller.alertClosed(l->kind);
                if (auto url = controller.downloadURL()) {
                    link_opener::open(*view, *url, [view](const std::string& message) {
                        view->showToast(message, true);
                    });
                }
            } else {
                controller.dismissed(l->kind);
            }
            gtk_window_destroy(GTK_WINDOW(d));
        }),
        link, +[](gpointer data, GClosure*) { delete static_cast<AlertLink*>(data); },
        GConnectFlags(0));
    // The alert closes itself on any answer; it is closed here instead, so that it can stay as
    // the install's progress until the program relaunches or the install's error replaces it.
    // After the dialog's own handler, which turns Escape into the close answer.
    g_signal_connect_after(dialog, "close-request",
                           G_CALLBACK(+[](GtkWindow*) -> gboolean { return TRUE; }), nullptr);
    g_signal_connect(dialog, "destroy", G_CALLBACK(+[](GtkWidget* widget, AlertLink* l) {
                         RootView* view = l->view;
                         if (view->availableAlert_ == ADW_MESSAGE_DIALOG(widget)) {
                             view->installShown_ = false;
                             view->installProgress_ = nullptr;
                         }
                         for (AdwMessageDialog** s :
                              {&view->availableAlert_, &view->upToDateAlert_, &view->errorAlert_}) {
                             if (*s == ADW_MESSAGE_DIALOG(widget)) *s = nullptr;
                         }
                     }),
                     link);
    gtk_window_present(GTK_WINDOW(dialog));
}

void RootView::askToDiscardStaged(const RootController::DiscardQuestion& question) {
    // A second trigger while asking replaces the question rather than stacking another.
    if (discardQuestion_) gtk_window_destroy(GTK_WINDOW(discardQuestion_));
    discardQuestion_ = nullptr;
    GtkWindow* parent = GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(gobj())));
    const std::string heading = RootController::discardHeading(question.staged);
    AdwMessageDialog* dialog = alert::create(parent, heading.c_str(), RootController::kDiscardBody);
    alert::addResponse(dialog, kCancel, RootController::kKeepTitle);
    alert::addResponse(dialog, kDiscard, RootController::kDiscardTitle);
    adw_message_dialog_set_response_appearance(dialog, kDiscard, ADW_RESPONSE_DESTRUCTIVE);
    adw_message_dialog_set_close_response(dialog, kCancel);
    adw_message_dialog_set_default_response(dialog, kCancel);
    discardQuestion_ = dialog;

    struct Link {
        RootView* view;
        std::function<void()> start;
    };
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](AdwMessageDialog* d, const char* response, Link* l) {
            if (l->view->discardQuestion_ == d) l->view->discardQuestion_ = nullptr;
            // Taken out first: starting the chat may close this very dialog.
            std::function<void()> start = std::move(l->start);
            l->start = nullptr;
            if (response && std::string_view(response) == kDiscard && start) start();
        }),
        new Link{this, question.start},
        +[](gpointer data, GClosure*) { delete static_cast<Link*>(data); }, GConnectFlags(0));
    g_signal_connect(dialog, "destroy", G_CALLBACK(+[](GtkWidget* widget, RootView* view) {
                         if (view->discardQuestion_ == ADW_MESSAGE_DIALOG(widget)) {
                             view->discardQuestion_ = nullptr;
                         }
                     }),
                     this);
    gtk_window_present(GTK_WINDOW(dialog));
}

void RootView::refreshAlerts() {
    const RootController::UpdaterStatus updater = controller_->updaterStatus();
    if (!availableAlert_ || !updater.present) return;
    const bool installing = updater.installing;
    if (installShown_ && !installing) {
        // The install ended without relaunching: its error alert takes the place of the progress.
        installShown_ = false;
        controller_->alertClosed(RootController::Alert::UpdateAvailable);
        gtk_window_destroy(GTK_WINDOW(availableAlert_));
        return;
    }
    for (const char* response : {kDownload, kLater}) {
        if (adw_message_dialog_has_response(availableAlert_, response)) {
            adw_message_dialog_set_response_enabled(availableAlert_, response, !installing);
        }
    }
    if (installing) {
        // Once the install runs the alert reports it: its heading says so and a bar shows how far.
        const std::string heading =
            UpdatePrompt::installingHeading(updater.availableVersion.value_or(""));
        if (heading != adw_message_dialog_get_heading(availableAlert_)) {
            adw_message_dialog_set_heading(availableAlert_, heading.c_str());
        }
        if (!installProgress_) {
            installProgress_ = GTK_PROGRESS_BAR(gtk_progress_bar_new());
            gtk_progress_bar_set_show_text(installProgress_, TRUE);
            gtk_widget_add_css_class(GTK_WIDGET(installProgress_), "qv-install-progress");
            adw_message_dialog_set_extra_child(availableAlert_, GTK_WIDGET(installProgress_));
        }
        gtk_progress_bar_set_fraction(installProgress_,
                                      std::clamp(updater.installProgress, 0.0, 1.0));
        const std::string percent = UpdatePrompt::progressText(updater.installProgress);
        gtk_progress_bar_set_text(installProgress_, percent.c_str());
        gtk_accessible_update_property(GTK_ACCESSIBLE(installProgress_),
                                       GTK_ACCESSIBLE_PROPERTY_LABEL, "Install progress",
                                       GTK_ACCESSIBLE_PROPERTY_VALUE_TEXT, percent.c_str(), -1);
    }
    if (!adw_message_dialog_has_response(availableAlert_, kInstall)) return;
    adw_message_dialog_set_response_label(
        availableAlert_, kInstall,
        installing ? UpdatePrompt::kInstallingTitle : UpdatePrompt::kInstallTitle);
    adw_message_dialog_set_response_enabled(availableAlert_, kInstall, !installing);
}

}  // namespace qv
