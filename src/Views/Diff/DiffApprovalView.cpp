/*
 * Presents one pending change for approval, with a header, a banner for any findings, the diff in
 * one of two layouts, and a footer to discard or approve. Buttons and toggles only call the
 * controller, and the view redraws when the controller reports a changed property. The diff
 * widgets are made on first use and kept, so switching layouts swaps the scroller's child without
 * filling the text again. A finished review closes the window from an idle callback, and
 * destroying the view closes the controller.
 */
#include "Views/Diff/DiffApprovalView.h"

#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/separator.h>
#include <sigc++/adaptors/track_obj.h>

#include "Controllers/Diff/ChangeReview.h"
#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/Badge.h"
#include "DesignSystem/Components/ButtonStyles.h"
#include "DesignSystem/Components/IconTile.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "Platform/Core/Text.h"
#include "Views/Diff/DiffTextView.h"

namespace qv {

namespace {

std::string riskClass(RiskLevel level) {
    switch (level) {
        case RiskLevel::High:
            return "qv-risk-high";
        case RiskLevel::Medium:
            return "qv-risk-medium";
        case RiskLevel::Low:
            return "qv-risk-low";
        case RiskLevel::Clean:
            return "qv-risk-clean";
    }
    // Reached only by a value that matches none of the cases.
    return "qv-risk-clean";
}

}  // namespace

// The window title is read in the base initializer, which runs before the controller is moved into
// its member; after that the parameter is empty, so the body uses controller_. The path is made
// valid UTF-8 because GTK accepts no other text.
DiffApprovalView::DiffApprovalView(std::shared_ptr<ReviewController> controller)
    : SheetWindow(text::makeValidUtf8(controller->change().path), 720, 620),
      controller_(std::move(controller)) {
    add_css_class("qv-review-sheet");

    buildHeader();
    buildRiskBanner();

    // The layout picker: two linked toggles at the trailing edge.
    unified_.set_label("Unified");
    sideBySide_.set_label("Side by side");
    sideBySide_.set_group(unified_);
    unified_.set_active(true);
    toggles_.add_css_class("linked");
    toggles_.append(unified_);
    toggles_.append(sideBySide_);
    toggles_.set_size_request(200, -1);
    toggles_.set_homogeneous(true);
    toggles_.set_halign(Gtk::Align::END);
    toggles_.set_hexpand(true);
    modeRow_.append(toggles_);
    modeRow_.add_css_class("qv-review-mode-row");
    // The toggles are grouped, so choosing either one also toggles this one, and a single handler
    // covers both directions. track_obj ties the handler to the view, so it is dropped when the
    // view is destroyed.
    sideBySide_.signal_toggled().connect(
        sigc::track_obj([this] { controller_->setSideBySide(sideBySide_.get_active()); }, *this));

    diffArea_.set_policy(Gtk::PolicyType::AUTOMATIC, Gtk::PolicyType::AUTOMATIC);
    diffArea_.set_vexpand(true);
    diffArea_.add_css_class("qv-diff-area");
    loading_.set_spinning(true);
    loading_.set_size_request(24, 24);
    loading_.set_halign(Gtk::Align::CENTER);
    loading_.set_valign(Gtk::Align::CENTER);
    diffArea_.set_child(loading_);

    // Footer: the note, then Discard and Approve & Commit at the trailing edge.
    if (std::optional<std::string> note = controller_->deploymentNote()) {
        note_.set_text(*note);
    }
    note_.set_visible(controller_->deploymentNote().has_value());
    note_.set_xalign(0);
    note_.set_wrap(true);
    note_.set_max_width_chars(64);
    note_.set_hexpand(true);
    note_.add_css_class("qv-review-note");
    footer_.append(note_);
    auto* spacer = Gtk::make_managed<Gtk::Box>();
    spacer->set_hexpand(true);
    // A hidden note takes no space, so the spacer pushes the buttons to the trailing edge in its
    // place. Just one of the two is visible.
    spacer->set_visible(!note_.get_visible());
    footer_.append(*spacer);
    discard_.set_label("Discard");
    discard_.signal_clicked().connect(sigc::track_obj([this] { controller_->discard(); }, *this));
    footer_.append(discard_);
    approveLabel_.append(*SymbolIcon::image("checkmark.circle.fill", 13));
    approveLabel_.append(*Gtk::make_managed<Gtk::Label>("Approve & Commit"));
    approveLabel_.append(approving_);
    approve_.set_child(approveLabel_);
    PrimaryButtonStyle{true, false}.apply(approve_);
    // The button's child is a box of several parts, whose text is hidden during a commit, so the
    // accessible name is set on the button itself.
    a11y::setLabel(approve_, "Approve & Commit");
    approve_.signal_clicked().connect(sigc::track_obj([this] { controller_->approve(); }, *this));
    footer_.append(approve_);
    footer_.add_css_class("qv-review-footer");
    setParts(header_, {banner_.get(), &modeRow_, &diffArea_}, footer_);
    // The selectable path would otherwise take the first focus and show itself selected.
    signal_map().connect(sigc::track_obj([this] { unified_.grab_focus(); }, *this));

    // A new diff and a new layout share one path, because renderDiff() reads both from the
    // controller.
    changed_ = controller_->signalChanged().connect(sigc::track_obj(
        [this](ReviewController::Property property) {
            switch (property) {
                case ReviewController::Property::Diff:
                case ReviewController::Property::Layout:
                    renderDiff();
                    break;
                case ReviewController::Property::Committing:
                    renderCommitting();
                    break;
            }
        },
        *this));
    // Closing waits for the click that ended the review to finish.
    finished_ = controller_->signalFinished().connect(sigc::track_obj(
        [this] { Glib::signal_idle().connect_once(sigc::track_obj([this] { close(); }, *this)); },
        *this));
    renderCommitting();
    // The handlers are connected by now, so a diff that arrives later is drawn by the signal. The
    // call after this one draws a diff that is already there, and without one it leaves the
    // spinner in place.
    controller_->loadDiff();
    renderDiff();
}

DiffApprovalView::~DiffApprovalView() {
    // Both connections go before close(), so a signal sent while the controller closes cannot
    // reach a view that is being destroyed.
    changed_.disconnect();
    finished_.disconnect();
    // An approval still running finishes in the controller; nothing here hears of it.
    controller_->close();
}

// Fills the header once, during construction. No later render touches it, so the counts and the
// risk level stay as they were when the sheet opened.
void DiffApprovalView::buildHeader() {
    const PendingChange& change = controller_->change();
    const ChangeCategory category = change.category();
    const std::string symbol(ChangeReview::categorySymbol(category));
    auto* tile = Gtk::make_managed<IconTile>(symbol, Theme::adaptive(Theme::secondaryText),
                                             std::nullopt, 38, false);
    tile->set_size_request(38, 38);
    tile->set_valign(Gtk::Align::CENTER);
    header_.append(*tile);

    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 3);
    auto* path = Gtk::make_managed<Gtk::Label>();
    path->set_text(text::makeValidUtf8(change.path));
    path->set_selectable(true);
    path->set_xalign(0);
    // Cutting the middle keeps both the first folders and the file name of a long path readable.
    path->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
    path->add_css_class("qv-review-path");
    texts->append(*path);
    auto* badges = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    badges->append(*Gtk::make_managed<Badge>(std::string(label(category)), symbol,
                                             Theme::adaptive(Theme::tertiaryText),
                                             Theme::adaptive(Theme::secondarySurface)));
    const bool isNew = controller_->isNewFile();
    auto* kindBadge = Gtk::make_managed<Badge>(
        isNew ? "New file" : "Modified",
        std::string(isNew ? "plus.circle.fill" : "pencil.circle.fill"),
        Theme::adaptive(isNew ? Theme::success : Theme::info), std::nullopt);
    // kind_ is not added to the header here; it holds the badge's wording for kindText(), so the
    // two must be changed together.
    kind_.set_text(isNew ? "New file" : "Modified");
    badges->append(*kindBadge);
    badges->append(*Gtk::make_managed<RiskBadge>(controller_->riskLevel()));
    texts->append(*badges);
    texts->set_hexpand(true);
    header_.append(*texts);

    const PendingChange::DiffCounts counts = controller_->counts();
    auto* countBox = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    std::string added = "+";
    added += std::to_string(counts.added);
    // This is the minus sign U+2212, not a hyphen: 3 removed lines show as the sign followed by 3.
    std::string removed = "\u2212";
    removed += std::to_string(counts.removed);
    added_.set_text(added);
    removed_.set_text(removed);
    added_.set_xalign(1);
    removed_.set_xalign(1);
    added_.add_css_class("qv-count-added");
    removed_.add_css_class("qv-count-removed");
    countBox->append(added_);
    countBox->append(removed_);
    countBox->set_valign(Gtk::Align::CENTER);
    header_.append(*countBox);
    header_.add_css_class("qv-review-header");
}

// With no findings this returns early and banner_ stays null, and the constructor passes that null
// to setParts() as the first of the middle parts.
void DiffApprovalView::buildRiskBanner() {
    const std::vector<std::string>& risks = controller_->change().risks;
    if (risks.empty()) return;
    banner_ = std::make_unique<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
    banner_->add_css_class("qv-risk-banner");
    // The banner takes one class from the change's overall level, not one for each finding.
    banner_->add_css_class(riskClass(controller_->riskLevel()));
    auto* title = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    title->append(*SymbolIcon::image("exclamationmark.shield.fill", 13));
    auto* titleText = Gtk::make_managed<Gtk::Label>("Security findings");
    title->append(*titleText);
    title->add_css_class("qv-risk-title");
    banner_->append(*title);
    for (const std::string& finding : risks) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
        auto* bullet = SymbolIcon::image("circle.fill", 5);
        // A finding may wrap over several lines; aligning to the top with a small margin keeps the
        // bullet beside the first of them.
        bullet->set_valign(Gtk::Align::START);
        bullet->set_margin_top(6);
        row->append(*bullet);
        auto* text = Gtk::make_managed<Gtk::Label>();
        text->set_text(text::makeValidUtf8(finding));
        text->set_xalign(0);
        text->set_wrap(true);
        // Lets a line break inside a word too long to fit, such as a path, so one finding cannot
        // force the sheet wider.
        text->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
        text->set_max_width_chars(80);
        row->append(*text);
        row->add_css_class("qv-risk-finding");
        banner_->append(*row);
    }
}

// Puts the layout the controller asks for into the scroller. Until a diff exists it returns and
// the spinner stays. Each layout's views are filled when they are first needed, so a later call
// only swaps the child.
void DiffApprovalView::renderDiff() {
    const std::optional<ReviewedDiff>& diff = controller_->diff();
    if (!diff) return;
    const bool side = controller_->sideBySide();
    if (side) {
        if (!columns_) {
            columns_ = std::make_unique<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
            columns_->set_homogeneous(true);
            leftView_ = std::make_unique<DiffTextView>("Old lines");
            rightView_ = std::make_unique<DiffTextView>("New lines");
            rightView_->add_css_class("qv-diff-right");
            leftView_->show(*diff, DiffTextView::leftColumn(*diff));
            rightView_->show(*diff, DiffTextView::rightColumn(*diff));
            columns_->append(*leftView_);
            columns_->append(*rightView_);
        }
        // A box cannot scroll by itself, so the scrolled window wraps it in a viewport and both
        // columns move together. The child replaced here is only detached: the members own the
        // views, so the unified one is ready for a switch back.
        diffArea_.set_child(*columns_);
    } else {
        if (!unifiedView_) {
            unifiedView_ = std::make_unique<DiffTextView>("Changed lines");
            unifiedView_->show(*diff, DiffTextView::unified(*diff));
        }
        diffArea_.set_child(*unifiedView_);
    }
}

// Brings both footer buttons in line with the controller. While a commit runs, the spinner takes
// the place of the approve button's symbol and text, and they return if it ends with the sheet
// still open.
void DiffApprovalView::renderCommitting() {
    const bool committing = controller_->committing();
    // A second click must not start another approval while one is running.
    approve_.set_sensitive(!committing);
    // A change on its way into the repository can no longer be discarded.
    discard_.set_sensitive(controller_->canDiscard());
    approving_.set_visible(committing);
    approving_.set_spinning(committing);
    // Everything but the spinner is hidden or shown, so a part added to the label later needs no
    // change here.
    for (Gtk::Widget* child = approveLabel_.get_first_child(); child;
         child = child->get_next_sibling()) {
        if (child != &approving_) child->set_visible(!committing);
    }
}

Glib::ustring DiffApprovalView::kindText() const { return kind_.get_text(); }

// Gives the views of the layout on show: one for unified, the left and then the right for side by
// side, and none before a diff is drawn.
std::vector<DiffTextView*> DiffApprovalView::textViews() {
    if (diffArea_.get_child() == nullptr) return {};
    // The unified view is kept after a switch to the other layout, so its existence proves
    // nothing. It must also have a parent, and the controller must be in the unified layout.
    if (unifiedView_ && unifiedView_->get_parent() && !controller_->sideBySide()) {
        return {unifiedView_.get()};
    }
    if (columns_ && controller_->sideBySide()) return {leftView_.get(), rightView_.get()};
    return {};
}

}  // namespace qv
