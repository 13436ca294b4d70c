/*
 * Builds the conversation pane as a vertical column, from the transcript down to the composer,
 * with a rail slot beside it, and keeps both in step with one ChatController. Buttons, chosen
 * tasks and the rail call the controller; its change signal comes back to the matching render
 * function, which reads the new state from there. Widths take a separate path: setPaneWidth turns
 * the pane's width into metrics for the transcript and the composer padding, then updates the
 * rail. The parts are owned through unique pointers while they also sit in GTK containers, so the
 * destructor detaches them in a set order.
 */
#include "Views/Chat/ChatView.h"

#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/root.h>
#include <sigc++/adaptors/track_obj.h>

#include <cmath>

#include "Controllers/Chat/ChatChanges.h"
#include "Controllers/Diff/ReviewController.h"
#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "DesignSystem/TextPieces.h"
#include "Platform/Core/Text.h"
#include "Views/Chat/AgentExecutionRail.h"
#include "Views/Chat/ComposerView.h"
#include "Views/Chat/PendingChangesBar.h"
#include "Views/Chat/RowLayout.h"
#include "Views/Chat/TranscriptView.h"
#include "Views/Diff/ReviewSheet.h"
#include "Views/Shared/ColumnWidthBin.h"
#include "Views/Shared/Layout.h"
#include "Views/Shared/Sheet.h"

namespace qv {

ChatView::ChatView(std::shared_ptr<ChatController> controller)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL), controller_(std::move(controller)) {
    add_css_class("qv-chat-view");

    transcript_ = std::make_unique<TranscriptView>(controller_);
    transcript_->set_vexpand(true);
    transcript_->signalTaskChosen().connect(sigc::track_obj(
        [this](const AgentTemplate& task) {
            controller_->applyStarterTask(task);
            composer_->focusField();
        },
        *this));
    primary_.append(*transcript_);

    pendingSlot_.set_transition_type(Gtk::RevealerTransitionType::SLIDE_UP);
    pendingSlot_.set_reveal_child(false);
    bar_ = std::make_unique<PendingChangesBar>(controller_);
    pendingSlot_.set_child(*bar_);
    primary_.append(pendingSlot_);

    // The engine's error: its text unchanged, the action that can get past it, and a dismiss.

    auto* warning = SymbolIcon::image("exclamationmark.triangle.fill", 12);
    warning->add_css_class("qv-tint-danger");

    errorText_.set_xalign(0);
    errorText_.set_wrap(true);
    errorText_.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    errorText_.set_lines(2);
    errorText_.set_ellipsize(Pango::EllipsizeMode::END);
    errorText_.set_use_markup(false);
    errorText_.add_css_class("qv-error-text");

    retry_.set_label("Retry");
    retry_.set_valign(Gtk::Align::CENTER);
    retry_.signal_clicked().connect(
        sigc::track_obj([this] { controller_->retryLastPrompt(); }, *this));
    errorActions_.append(retry_);
    openSites_.set_label("Open Sites");
    openSites_.set_valign(Gtk::Align::CENTER);
    openSites_.signal_clicked().connect(
        sigc::track_obj([this] { controller_->openSites(); }, *this));
    errorActions_.append(openSites_);
    dismiss_.set_child(*SymbolIcon::image("xmark", 12));
    dismiss_.add_css_class("flat");
    dismiss_.set_valign(Gtk::Align::CENTER);
    a11y::setLabel(dismiss_, "Dismiss error");
    dismiss_.signal_clicked().connect(
        sigc::track_obj([this] { controller_->dismissError(); }, *this));
    errorActions_.append(dismiss_);
    errorActions_.set_valign(Gtk::Align::CENTER);
    RowLayout::Options errorOptions;
    errorOptions.spacing = 8;
    errorOptions.centreSides = true;
    errorBar_ = std::make_unique<RowLayout>(warning, errorText_, &errorActions_, errorOptions);
    errorBar_->add_css_class("qv-error-bar");
    primary_.append(*errorBar_);

    divider_.add_css_class("qv-chat-divider");
    primary_.append(divider_);

    composer_ = std::make_unique<ComposerView>(controller_);
    composerPad_.append(*composer_);
    composerPad_.set_margin_top(14);
    composerPad_.set_margin_bottom(14);
    RowLayout::Options options;
    options.mainCap = ChatMetrics::kColumnCap;
    composerColumn_ = std::make_unique<RowLayout>(nullptr, composerPad_, nullptr, options);
    primary_.append(*composerColumn_);

    primary_.set_hexpand(true);
    append(primary_);
    railSlot_.set_transition_type(Gtk::RevealerTransitionType::SLIDE_LEFT);
    railSlot_.set_reveal_child(false);
    railSlot_.set_visible(false);
    rail_ = std::make_unique<AgentExecutionRail>();
    rail_->set_vexpand(true);
    rail_->signalReview().connect(sigc::track_obj(
        [this](const PendingChange& change) { controller_->review().setReviewing(change); },
        *this));
    // The rail keeps its own width; the column takes whatever else the pane has.
    const int railWidth = static_cast<int>(ChatMetrics::railWidth(0));
    // Three equal widths leave the column no range to flex in. This is a starting value;
    // updateRail replaces it from the pane's metrics.
    railColumn_ = std::make_unique<ColumnWidthBin>(railWidth, railWidth, railWidth);
    railColumn_->setChild(rail_.get());
    railSlot_.set_child(*railColumn_);
    append(railSlot_);

    // These handlers capture a bare pointer to the view, so the destructor must disconnect them
    // itself. Pending changes refresh both places that depend on them: the bar's slot and the
    // rail.
    controllerChanged_ = controller_->signalChanged().connect(ChatChanges{
        .reviewingChange = [this] { openReview(); },
        .liveToolEvents = [this] { updateRail(); },
        .pendingChanges =
            [this] {
                updatePendingBar();
                updateRail();
            },
        .runState = [this] { updateRail(); },
        .error = [this] { renderError(); },
    });
    signal_map().connect(sigc::mem_fun(*this, &ChatView::onMapped));
    // The window's stop command acts on this pane's run only while the pane is on screen.
    signal_unmap().connect(sigc::track_obj([this] { controller_->setShown(false); }, *this));

    // Comes after the parts are built, because it reaches the transcript, the composer padding and
    // the rail column. It ends in updateRail, so the rail needs no call of its own here.
    setPaneWidth(0);
    renderError();
    updatePendingBar();
}

ChatView::~ChatView() {
    // Cut first, so that nothing the controller reports during the teardown below reaches widgets
    // that are already gone.
    controllerChanged_.disconnect();
    focusIdle_.disconnect();
    review_.destroyNow();
    controller_->close();
    // A part leaves its container before its pointer is reset, so no container is left holding a
    // freed widget.
    pendingSlot_.unset_child();
    bar_.reset();
    railSlot_.unset_child();
    railColumn_->setChild(nullptr);
    railColumn_.reset();
    rail_.reset();
    composerPad_.remove(*composer_);
    primary_.remove(*composerColumn_);
    composerColumn_.reset();
    composer_.reset();
    primary_.remove(*transcript_);
    transcript_.reset();
    // Only detached: errorBar_ is declared after the label and buttons it lays out, so member
    // destruction frees it before them.
    primary_.remove(*errorBar_);
}

Gtk::Widget& ChatView::errorBar() { return *errorBar_; }

double ChatView::composerSidePadding() const { return ChatMetrics::sidePadding(metrics_.width); }

// Both widths are kept. The raw one decides in updateRail whether the rail fits, while metrics_
// sets the padding and the rail's width, so both must be stored before updateRail runs.
void ChatView::setPaneWidth(double width) {
    paneWidth_ = width;
    metrics_ = ChatPaneMetrics::fromPaneWidth(width);
    const int padding = static_cast<int>(ChatMetrics::sidePadding(metrics_.width));
    composerPad_.set_margin_start(padding);
    composerPad_.set_margin_end(padding);
    transcript_->setMetrics(metrics_);
    updateRail();
}

void ChatView::updateRail() {
    const ChatController& chat = *controller_;
    const bool visible = ChatMetrics::showsRail(paneWidth_, !chat.liveToolEvents().empty(),
                                                !chat.pendingChanges().empty());
    railVisible_ = visible;
    transcript_->setRailVisible(visible);
    const int railWidth = static_cast<int>(ChatMetrics::railWidth(metrics_.width));
    railColumn_->setWidths(railWidth, railWidth, railWidth);
    if (visible) {
        // A hidden rail is not refreshed. It is filled here before the slot is shown again, so it
        // opens with the current events.
        rail_->update(chat.liveToolEvents(), chat.pendingChanges(), chat.state());
        railSlot_.set_visible(true);
    }
    railSlot_.set_reveal_child(visible);
    // Hides the slot at once instead of waiting for a slide to end, so a closed rail takes no
    // width from the column.
    if (!visible) railSlot_.set_visible(false);
}

void ChatView::updatePendingBar() {
    const bool any = !controller_->pendingChanges().empty();
    pendingSlot_.set_reveal_child(any);
}

Gtk::Window* ChatView::reviewSheet() { return review_.get(); }

void ChatView::openReview() {
    const std::optional<PendingChange>& change = controller_->review().reviewing();
    // Ending a review also changes this value, so the handler can arrive with nothing to open.
    // While a sheet is up, a further change does not open a second one.
    if (!change || review_.get()) return;
    review_.present(
        *this, [&] { return layout::make<ReviewSheet>(controller_->reviewFor(*change)); },
        // However the sheet goes (its buttons, Escape, the window's close), the review ends.
        [this] { controller_->review().setReviewing(std::nullopt); });
}

void ChatView::renderError() {
    const std::optional<std::string>& error = controller_->lastError();
    // An empty error text still shows the bar.
    errorBar_->set_visible(error.has_value());
    // Two lines at most are shown: only their start is laid out, however long the error.
    std::string shown;
    if (error) {
        // The first cut counts bytes and may split a character, so the repair has to follow it.
        // The extra kPieceBytes put that damaged end past the 512-byte mark, where the second cut
        // drops it. A 40-byte error passes the first cut whole, since substr stops at the end of
        // the text.
        const std::string valid = text::makeValidUtf8(
            std::string_view(*error).substr(0, kShownErrorBytes + TextPieces::kPieceBytes));
        shown = valid.substr(0, TextPieces::graphemeCut(valid, kShownErrorBytes));
    }
    errorText_.set_text(shown);
    const ChatController::ErrorAction action = controller_->errorAction();
    // At most one of the two buttons shows, as the action has a single value; with any other
    // action both are hidden and only the dismiss button is left.
    retry_.set_visible(action == ChatController::ErrorAction::Retry);
    openSites_.set_visible(action == ChatController::ErrorAction::OpenSites);
}

void ChatView::onMapped() {
    controller_->setShown(true);
    // A draft of blanks counts as empty. With real text the focus look is allowed and focus stays
    // where the window put it.
    if (!text::trim(controller_->draft().text()).empty()) {
        composer_->setFocusChrome(true);
        return;
    }
    composer_->setFocusChrome(false);
    // The window may give the field focus as it maps; an empty chat starts without it.
    focusIdle_ = Glib::signal_idle().connect(sigc::track_obj(
        [this] {
            if (composer_->fieldHasFocus()) {
                if (Gtk::Root* root = get_root()) root->unset_focus();
            }
            return false;
        },
        *this));
}

}  // namespace qv
