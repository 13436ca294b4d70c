/*
 * Puts up the update alerts and the discard question as message dialogs held in window slots. For
 * an update, presentAlert clears the slot of that kind, updateQuestion turns the controller's
 * current state into heading, body and responses, and alert::ask shows the result. While an
 * install runs, refreshAlerts rewrites the open "Update available" dialog in place instead of
 * asking again. installShown_ links the two stages: installUpdate sets it, and refreshAlerts reads
 * it to tell an install that has ended from one that was not started here.
 */
#include <adwaita.h>

#include <algorithm>
#include <string>

#include "Controllers/Shell/UpdatePrompt.h"
#include "DesignSystem/Components/LinkOpener.h"
#include "Views/Shared/Alert.h"
#include "Views/Shell/RootView.h"

namespace qv {
namespace {

// Response ids. refreshAlerts looks responses up in the open dialog by these same strings, so a
// question has to be built with them.
constexpr const char* kInstall = "install";
constexpr const char* kDownload = "download";
constexpr const char* kLater = "later";
constexpr const char* kOk = "ok";
constexpr const char* kCancel = "cancel";
constexpr const char* kDiscard = "discard";

// Gives the position in updateAlerts_, which has three slots. A further kind needs both a case
// here and a larger array; without the case it would share slot 0 with UpdateAvailable.
size_t alertIndex(UpdateOffers::Alert kind) {
    switch (kind) {
        case UpdateOffers::Alert::UpdateAvailable:
            return 0;
        case UpdateOffers::Alert::UpToDate:
            return 1;
        case UpdateOffers::Alert::UpdateError:
            return 2;
    }
    return 0;
}

}  // namespace

WindowSlot& RootView::alertSlot(UpdateOffers::Alert kind) {
    return updateAlerts_[alertIndex(kind)];
}

// Uses the same index as alertSlot. The cast macro lets null through, so an empty slot gives null.
AdwMessageDialog* RootView::alert(UpdateOffers::Alert kind) const {
    return ADW_MESSAGE_DIALOG(updateAlerts_[alertIndex(kind)].gobj());
}

AdwMessageDialog* RootView::discardQuestion() const {
    return ADW_MESSAGE_DIALOG(discardQuestion_.gobj());
}

// Reads the controller afresh on each call and gives nothing when no update prompt is on hand. The
// choices depend on the prompt: one that offers only a download yields "download" then "later",
// with "later" as both the default and the cancel response.
std::optional<alert::Question> RootView::updateQuestion(UpdateOffers::Alert kind) {
    const auto dismissed = [this, kind] { controller_->updates().dismissed(kind); };
    switch (kind) {
        case UpdateOffers::Alert::UpdateAvailable: {
            const std::optional<UpdatePrompt> prompt = controller_->updates().prompt();
            if (!prompt) return std::nullopt;
            // The notes come from the feed: plain text, never markup.
            alert::Question question{.heading = UpdatePrompt::kAvailableHeading,
                                     .body = prompt->message,
                                     .defaultResponse = prompt->offersInstall ? kInstall : kLater,
                                     .cancelResponse = kLater};
            if (prompt->offersInstall) {
                // The alert stays as the install's progress until the program relaunches or the
                // install's error replaces it.
                question.responses.push_back({kInstall, UpdatePrompt::kInstallTitle,
                                              [this] { installUpdate(); }, alert::Look::Suggested,
                                              true});
            }
            if (prompt->offersDownload) {
                question.responses.push_back(
                    {kDownload, prompt->downloadTitle, [this] { downloadUpdate(); }});
            }
            question.responses.push_back({kLater, UpdatePrompt::kLaterTitle, dismissed});
            return question;
        }
        case UpdateOffers::Alert::UpToDate:
            return alert::Question{.heading = UpdatePrompt::kUpToDateHeading,
                                   .body = controller_->updates().upToDateMessage(),
                                   .responses = {{kOk, "OK", dismissed}},
                                   .cancelResponse = kOk};
        case UpdateOffers::Alert::UpdateError:
            return alert::Question{.heading = controller_->updates().errorHeading(),
                                   .body = controller_->updates().errorText(),
                                   .responses = {{kOk, "OK", dismissed}},
                                   .cancelResponse = kOk};
    }
    return std::nullopt;
}

void RootView::presentAlert(UpdateOffers::Alert kind) {
    // With no updater present there is nothing to report, and an alert already open is left alone.
    if (!controller_->updates().status().present) return;
    // One alert of a kind at a time; a newer state replaces the old one's text.
    alertSlot(kind).destroyNow();
    std::optional<alert::Question> question = updateQuestion(kind);
    // The old alert is already gone by now, so a prompt that has vanished leaves the slot empty.
    if (!question) return;
    std::function<void()> gone;
    if (kind == UpdateOffers::Alert::UpdateAvailable) {
        // Both members describe the one dialog that is going away. The dialog owns the bar, so
        // keeping the pointer would leave it dangling, and the next alert would not get a bar of
        // its own.
        gone = [this] {
            installShown_ = false;
            installProgress_ = nullptr;
        };
    }
    alert::ask(alertSlot(kind), *this, std::move(*question), std::move(gone));
    // An install that is already running shows in the new alert at once.
    refreshAlerts();
}

void RootView::installUpdate() {
    // The version on offer can disappear while the alert is open. The install response keeps its
    // dialog open, so this path has to close it explicitly.
    if (!controller_->updates().status().availableVersion) {
        controller_->updates().dismissed(UpdateOffers::Alert::UpdateAvailable);
        alertSlot(UpdateOffers::Alert::UpdateAvailable).destroyNow();
        return;
    }
    // Set before the install starts, so a refresh that comes during the call already counts the
    // alert as showing it. The refresh below must then find the status installing, or it takes the
    // install as ended and closes the alert.
    installShown_ = true;
    controller_->updates().installUpdate();
    refreshAlerts();
}

void RootView::downloadUpdate() {
    if (!controller_->updates().status().availableVersion) {
        controller_->updates().dismissed(UpdateOffers::Alert::UpdateAvailable);
        return;
    }
    // Reports the alert as closed, not dismissed as "Later" does, and does so before the link
    // opens. If opening fails, the message appears as a lasting toast.
    controller_->updates().alertClosed(UpdateOffers::Alert::UpdateAvailable);
    if (auto url = controller_->updates().downloadURL()) {
        link_opener::open(*this, *url,
                          [this](const std::string& message) { showToast(message, true); });
    }
}

// Only the discard response carries question.start. Keeping the changes is both the default and
// the cancel response, so Enter or Escape loses nothing.
void RootView::askToDiscardStaged(const RootController::DiscardQuestion& question) {
    // A second trigger while asking replaces the question rather than stacking another.
    alert::ask(discardQuestion_, *this,
               {.heading = RootController::discardHeading(question.staged),
                .body = RootController::kDiscardBody,
                .responses = {{kCancel, RootController::kKeepTitle},
                              {kDiscard, RootController::kDiscardTitle, question.start,
                               alert::Look::Destructive}},
                .defaultResponse = kCancel,
                .cancelResponse = kCancel});
}

// Brings the open "Update available" alert in line with the updater's status; does nothing when
// that alert is not open. It can be called repeatedly as progress changes, since the bar is made
// once and then only updated.
void RootView::refreshAlerts() {
    const UpdateOffers::Status updater = controller_->updates().status();
    AdwMessageDialog* available = alert(UpdateOffers::Alert::UpdateAvailable);
    if (!available || !updater.present) return;
    const bool installing = updater.installing;
    if (installShown_ && !installing) {
        // The install ended without relaunching: its error alert takes the place of the progress.
        installShown_ = false;
        controller_->updates().alertClosed(UpdateOffers::Alert::UpdateAvailable);
        alertSlot(UpdateOffers::Alert::UpdateAvailable).destroyNow();
        return;
    }
    // The user cannot download or put the update off while it installs. A response the prompt did
    // not offer is skipped, because libadwaita accepts changes only to responses the dialog has.
    for (const char* response : {kDownload, kLater}) {
        if (adw_message_dialog_has_response(available, response)) {
            adw_message_dialog_set_response_enabled(available, response, !installing);
        }
    }
    if (installing) {
        // Once the install runs the alert reports it: its heading says so and a bar shows how far.
        const std::string heading =
            UpdatePrompt::installingHeading(updater.availableVersion.value_or(""));
        // Progress can change many times under one heading, so the heading is set only when its
        // text differs.
        if (heading != adw_message_dialog_get_heading(available)) {
            adw_message_dialog_set_heading(available, heading.c_str());
        }
        // One bar for each alert. The dialog takes ownership as its extra child, and
        // installProgress_ merely points at it.
        if (!installProgress_) {
            installProgress_ = GTK_PROGRESS_BAR(gtk_progress_bar_new());
            gtk_progress_bar_set_show_text(installProgress_, TRUE);
            gtk_widget_add_css_class(GTK_WIDGET(installProgress_), "qv-install-progress");
            adw_message_dialog_set_extra_child(available, GTK_WIDGET(installProgress_));
        }
        // GTK takes a fraction from 0 to 1, so 1.2 is shown as 1.0 and -0.1 as 0.0.
        gtk_progress_bar_set_fraction(installProgress_,
                                      std::clamp(updater.installProgress, 0.0, 1.0));
        const std::string percent = UpdatePrompt::progressText(updater.installProgress);
        gtk_progress_bar_set_text(installProgress_, percent.c_str());
        // Gives assistive technology the same percentage as the visible text. The property list is
        // variadic and must end in -1.
        gtk_accessible_update_property(GTK_ACCESSIBLE(installProgress_),
                                       GTK_ACCESSIBLE_PROPERTY_LABEL, "Install progress",
                                       GTK_ACCESSIBLE_PROPERTY_VALUE_TEXT, percent.c_str(), -1);
    }
    // A prompt without an install offer has no such response to relabel.
    if (!adw_message_dialog_has_response(available, kInstall)) return;
    adw_message_dialog_set_response_label(
        available, kInstall,
        installing ? UpdatePrompt::kInstallingTitle : UpdatePrompt::kInstallTitle);
    adw_message_dialog_set_response_enabled(available, kInstall, !installing);
}

}  // namespace qv
