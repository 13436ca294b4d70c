/*
 * Mirrors the controller's pending changes as a count, a row of chips and an approve button.
 * Controller signals lead to render, which refreshes the count and button each time but rebuilds
 * the chips only when the list of IDs differs. A changed count also starts a two-stage timer that
 * replays the icon's bounce. Clicks go back to the controller, either to approve everything or to
 * open one change for review.
 */
#include "Views/Chat/PendingChangesBar.h"

#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <sigc++/adaptors/track_obj.h>

#include "Controllers/Chat/ChatChanges.h"
#include "Controllers/Chat/ExecutionRail.h"
#include "Controllers/Diff/ChangeReview.h"
#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/ButtonStyles.h"
#include "DesignSystem/Components/Labels.h"
#include "DesignSystem/Components/QVAppear.h"
#include "DesignSystem/Components/ReduceMotion.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "Platform/Core/Text.h"

namespace qv {

PendingChangesBar::PendingChangesBar(std::shared_ptr<ChatController> controller)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 12), controller_(std::move(controller)) {
    add_css_class("qv-pending-bar");
    icon_ = SymbolIcon::image("tray.full.fill", 16);
    icon_->add_css_class("qv-tint-warning");
    append(*icon_);
    count_.add_css_class("qv-pending-count");
    append(count_);
    spacer_.set_hexpand(true);
    append(spacer_);
    // EXTERNAL lets the row scroll sideways without showing a scrollbar. The scroller takes the
    // chips' natural width up to kChipsMaxWidth, and beyond that the row scrolls.
    chipScroller_.set_policy(Gtk::PolicyType::EXTERNAL, Gtk::PolicyType::NEVER);
    chipScroller_.set_propagate_natural_width(true);
    chipScroller_.set_max_content_width(kChipsMaxWidth);
    chipScroller_.set_child(chipRow_);
    chipScroller_.set_valign(Gtk::Align::CENTER);
    append(chipScroller_);
    approveAll_.set_label("Approve All");
    approveAll_.set_valign(Gtk::Align::CENTER);
    PrimaryButtonStyle{true, false}.apply(approveAll_);
    approveAll_.signal_clicked().connect([this] { controller_->approveAll(); });
    append(approveAll_);

    controllerChanged_ = controller_->signalChanged().connect(ChatChanges{
        .approvingAll = [this] { render(); },
        .pendingChanges = [this] { render(); },
    });
    // Set before the first render, so changes already waiting when the bar is built don't trigger
    // a bounce.
    lastCount_ = controller_->pendingChanges().size();
    render();
}

PendingChangesBar::~PendingChangesBar() {
    // The controller is shared and may outlive the bar, while its handlers capture this.
    controllerChanged_.disconnect();
    bounceEnd_.disconnect();
}

void PendingChangesBar::render() {
    const std::vector<PendingChange>& changes = controller_->pendingChanges();
    count_.set_text(ExecutionRail::readyText(changes.size()));
    // Only the number matters here: going from 2 to 3 bounces, but swapping one change for another
    // leaves the icon still and just rebuilds the chips.
    if (changes.size() != lastCount_) {
        lastCount_ = changes.size();
        bounce();
    }
    // A second "Approve All" would only find the same changes already being committed.
    approveAll_.set_sensitive(!controller_->approvingAll());

    std::vector<Uuid> ids;
    for (const PendingChange& change : changes) ids.push_back(change.id);
    // The comparison includes order, so a reordered list rebuilds too. With the same IDs in the
    // same order, the existing buttons stay, along with any focus on them.
    if (ids == shownIDs_) return;
    shownIDs_ = ids;
    while (Gtk::Widget* child = chipRow_.get_first_child()) chipRow_.remove(*child);
    // These are plain pointers to managed buttons that the row has just let go, so they must not
    // be used after this point.
    chips_.clear();
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const PendingChange& change = changes[i];
        auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
        content->append(*SymbolIcon::image(ChangeReview::categorySymbol(change.category()), 10));
        // A path may hold bytes that aren't valid UTF-8, which GTK text requires.
        content->append(label(text::makeValidUtf8(change.path), {.singleLine = true}));
        auto* chip = Gtk::make_managed<Gtk::Button>();
        chip->set_child(*content);
        chip->add_css_class("qv-change-chip");
        const std::string name = text::makeValidUtf8(change.path);
        a11y::setLabel(*chip, name);
        // The handler keeps the ID rather than a reference into the list, which may have changed
        // by the time of the click. It looks the change up again, and does nothing if it is gone.
        const Uuid id = change.id;
        chip->signal_clicked().connect([this, id] {
            for (const PendingChange& candidate : controller_->pendingChanges()) {
                if (candidate.id == id) {
                    controller_->review().setReviewing(candidate);
                    return;
                }
            }
        });
        chipRow_.append(*qvAppear(*chip, 0.03 * static_cast<double>(i)));
        chips_.push_back(chip);
    }
}

void PendingChangesBar::bounce() {
    if (ReduceMotion::isOn()) return;
    // Restarting the animation needs one frame without the class.
    icon_->remove_css_class("qv-bounce");
    // Cancels whichever stage is pending, the 16 ms wait or the 600 ms removal, so an old timer
    // can't cut the new bounce short.
    bounceEnd_.disconnect();
    bounceEnd_ =
        Glib::signal_timeout().connect(sigc::track_obj(
                                           [this] {
                                               if (!icon_->has_css_class("qv-bounce")) {
                                                   icon_->add_css_class("qv-bounce");
                                                   ++bounces_;
                                                   // Reusing bounceEnd_ lets the destructor or a new
                                                   // bounce cancel this second stage as well. Assigning
                                                   // it doesn't stop the running timer; the return of
                                                   // false below does that.
                                                   bounceEnd_ = Glib::signal_timeout().connect(
                                                       sigc::track_obj(
                                                           [this] {
                                                               icon_->remove_css_class("qv-bounce");
                                                               return false;
                                                           },
                                                           *this),
                                                       600);
                                               }
                                               return false;
                                           },
                                           *this),
                                       16);
}

}  // namespace qv
