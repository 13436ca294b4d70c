/*
 * Shows a pending change for review: its path, badges and counts, a banner of findings, the diff
 * in one or two columns, and buttons to approve or discard. Clicks go to the controller, and its
 * change signal leads back to the render methods, which read the controller's state afresh. Diff
 * views are made when their layout is first needed and kept while the user switches between
 * layouts. They are laid out again when their width holds another number of cells, and dropped
 * when the change itself is replaced.
 */
#include "Views/Diff/ReviewSheet.h"

#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <sigc++/adaptors/track_obj.h>

#include <algorithm>

#include "Controllers/Diff/ChangeReview.h"
#include "DesignSystem/Components/Badge.h"
#include "DesignSystem/Components/ButtonStyles.h"
#include "DesignSystem/Components/IconTile.h"
#include "DesignSystem/Components/Labels.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "Platform/Core/Text.h"
#include "Views/Diff/DiffTextView.h"
#include "Views/Shared/Layout.h"

namespace qv {

namespace {

// Maps a level to the style class that colours the banner. The return after the switch covers a
// value outside the enumerators.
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
    return "qv-risk-clean";
}

}  // namespace

// Fills in the parts that do not depend on the diff, connects the signals and only then asks for
// the diff, so that no report from the controller is missed.
ReviewSheet::ReviewSheet(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                         std::shared_ptr<ReviewController> controller)
    : Sheet(cobject),
      controller_(std::move(controller)),
      header_(layout::part<Gtk::Box>(builder, "header")),
      path_(layout::part<Gtk::Label>(builder, "path")),
      badges_(layout::part<Gtk::Box>(builder, "badges")),
      headerRule_(layout::part<Gtk::Separator>(builder, "headerRule")),
      added_(layout::part<Gtk::Label>(builder, "added")),
      removed_(layout::part<Gtk::Label>(builder, "removed")),
      unified_(layout::part<Gtk::ToggleButton>(builder, "unified")),
      sideBySide_(layout::part<Gtk::ToggleButton>(builder, "sideBySide")),
      diffArea_(layout::part<Gtk::ScrolledWindow>(builder, "diffArea")),
      note_(layout::part<Gtk::Label>(builder, "note")),
      closeButton_(layout::part<Gtk::Button>(builder, "close")),
      discard_(layout::part<Gtk::Button>(builder, "discard")),
      approve_(layout::part<Gtk::Button>(builder, "approve")),
      approveLabel_(layout::part<Gtk::Box>(builder, "approveLabel")),
      approving_(layout::part<Gtk::Spinner>(builder, "approving")) {
    // A path may hold bytes that are not UTF-8, which GTK does not accept as text.
    set_title(text::makeValidUtf8(controller_->change().path));

    // Lines are laid out to the width: the diff scrolls down, never sideways.
    diffArea_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    buildHeader();
    buildRiskBanner();

    // The button only tells the controller; the diff is drawn again when the controller reports a
    // change of layout. track_obj drops the handler with the sheet.
    sideBySide_.signal_toggled().connect(
        sigc::track_obj([this] { controller_->setSideBySide(sideBySide_.get_active()); }, *this));

    if (std::optional<std::string> note = controller_->deploymentNote()) {
        note_.set_text(*note);
    }
    note_.set_visible(controller_->deploymentNote().has_value());
    // The spacer stands in for the note, so exactly one of the two is visible.
    layout::part<Gtk::Box>(builder, "spacer").set_visible(!note_.get_visible());
    discard_.signal_clicked().connect(sigc::track_obj([this] { controller_->discard(); }, *this));
    // Goes into the same box as the spinner; renderCommitting() switches between that box's
    // contents.
    approveLabel_.prepend(*SymbolIcon::image("checkmark.circle.fill", 13));
    PrimaryButtonStyle{true, false}.apply(approve_);
    approve_.signal_clicked().connect(sigc::track_obj([this] { controller_->approve(); }, *this));
    // The selectable path would otherwise take the first focus and show itself selected.
    signal_map().connect(sigc::track_obj([this] { unified_.grab_focus(); }, *this));

    changed_ = controller_->signalChanged().connect(sigc::track_obj(
        [this](ReviewController::Property property) {
            switch (property) {
                case ReviewController::Property::Change:
                    renderChange();
                    break;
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
    controller_->loadDiff();
    // Covers a diff that is already there. Otherwise this does nothing, and the Diff property
    // brings it later.
    renderDiff();
}

// Both connections are cut before the controller is closed, so nothing it emits while closing
// reaches a sheet being destroyed.
ReviewSheet::~ReviewSheet() {
    changed_.disconnect();
    finished_.disconnect();
    // An approval still running finishes in the controller; nothing here hears of it.
    controller_->close();
}

// Only adds to the header and badge boxes, so renderChange() has to empty them before calling it
// again.
void ReviewSheet::buildHeader() {
    const PendingChange& change = controller_->change();
    const ChangeCategory category = change.category();
    const std::string symbol(ChangeReview::categorySymbol(category));
    auto* tile = Gtk::make_managed<IconTile>(symbol, Theme::adaptive(Theme::secondaryText),
                                             std::nullopt, 38, false);
    tile->set_size_request(38, 38);
    tile->set_valign(Gtk::Align::CENTER);
    header_.prepend(*tile);
    // Kept so that renderChange() can find and remove the tile.
    tile_ = tile;

    path_.set_text(text::makeValidUtf8(change.path));
    Gtk::Box& badges = badges_;
    badges.append(*Gtk::make_managed<Badge>(std::string(label(category)), symbol,
                                            Theme::adaptive(Theme::tertiaryText),
                                            Theme::adaptive(Theme::secondarySurface)));
    const bool isNew = controller_->isNewFile();
    auto* kindBadge = Gtk::make_managed<Badge>(
        isNew ? "New file" : "Modified",
        std::string(isNew ? "plus.circle.fill" : "pencil.circle.fill"),
        Theme::adaptive(isNew ? Theme::success : Theme::info), std::nullopt);
    // The same words as on the badge, held in a label that kindText() can read.
    kind_.set_text(isNew ? "New file" : "Modified");
    badges.append(*kindBadge);
    badges.append(*Gtk::make_managed<RiskBadge>(controller_->riskLevel()));

    const PendingChange::DiffCounts counts = controller_->counts();
    std::string added = "+";
    added += std::to_string(counts.added);
    // The same minus sign U+2212 that marks removed lines in the diff.
    std::string removed = "\u2212";
    removed += std::to_string(counts.removed);
    added_.set_text(added);
    removed_.set_text(removed);
}

// Rebuilds everything that depends on the change. The diff views must go as well: kept at an
// unchanged width, they would already report the wanted number of columns, and the layout methods
// would return without showing the new diff.
void ReviewSheet::renderChange() {
    if (tile_) header_.remove(*tile_);
    tile_ = nullptr;
    while (Gtk::Widget* badge = badges_.get_first_child()) badges_.remove(*badge);
    // The sheet owns the banner, so it is taken out of the column before it is destroyed. A change
    // without findings has none.
    if (banner_) column().remove(*banner_);
    banner_.reset();
    buildHeader();
    buildRiskBanner();
    // The old diff's views go; the new one is shown when it has been computed.
    diffArea_.unset_child();
    // The box goes before the two views, as it holds the scrolled windows they sit in.
    columns_.reset();
    leftView_.reset();
    rightView_.reset();
    unifiedView_.reset();
}

void ReviewSheet::buildRiskBanner() {
    Gtk::Separator& after = headerRule_;
    const std::vector<std::string>& risks = controller_->change().risks;
    // banner_ stays null here, which is what renderChange() tests before removing it.
    if (risks.empty()) return;
    banner_ = std::make_unique<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
    banner_->add_css_class("qv-risk-banner");
    banner_->add_css_class(riskClass(controller_->riskLevel()));
    auto* title = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    title->append(*SymbolIcon::image("exclamationmark.shield.fill", 13));
    title->append(label("Security findings", {}));
    title->add_css_class("qv-risk-title");
    banner_->append(*title);
    for (const std::string& finding : risks) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
        auto* bullet = SymbolIcon::image("circle.fill", 5);
        bullet->set_valign(Gtk::Align::START);
        bullet->set_margin_top(6);
        row->append(*bullet);
        row->append(label(text::makeValidUtf8(finding),
                          {.wrap = Pango::WrapMode::WORD_CHAR, .xalign = 0, .maxWidthChars = 80}));
        row->add_css_class("qv-risk-finding");
        banner_->append(*row);
    }
    // Placed by its neighbour rather than appended, so a banner built later for another change
    // lands in the same spot under the header.
    column().insert_child_after(*banner_, after);
}

// Puts the view for the chosen layout into the area, making it on first use. The views belong to
// the sheet, so the one taken out survives, and switching back at the same width finds its text
// still laid out.
void ReviewSheet::renderDiff() {
    const std::optional<ReviewedDiff>& diff = controller_->diff();
    // Nothing to draw until the diff has been computed; the area stays as it is.
    if (!diff) return;
    const bool side = controller_->sideBySide();
    if (side) {
        if (!columns_) {
            columns_ = std::make_unique<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
            // Equal halves, so that both sides hold about the same number of cells.
            columns_->set_homogeneous(true);
            leftView_ = std::make_unique<DiffTextView>("Old lines");
            rightView_ = std::make_unique<DiffTextView>("New lines");
            rightView_->add_css_class("qv-diff-right");
            // Each column scrolls itself, so a view lays out only what is in sight and fills
            // in slices as the unified view does; the two share one vertical position, and the
            // right one shows the scroll bar for both.
            auto* left = Gtk::make_managed<Gtk::ScrolledWindow>();
            auto* right = Gtk::make_managed<Gtk::ScrolledWindow>();
            left->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::EXTERNAL);
            right->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
            left->set_vadjustment(right->get_vadjustment());
            left->set_child(*leftView_);
            right->set_child(*rightView_);
            for (DiffTextView* view : {leftView_.get(), rightView_.get()}) {
                view->signalColumnsChanged().connect(sigc::track_obj(
                    [this] {
                        // A signal queued just before a switch of layout can arrive after it, when
                        // this layout is no longer the one in use.
                        if (controller_->sideBySide()) layOutColumns();
                    },
                    *this));
            }
            columns_->append(*left);
            columns_->append(*right);
        }
        // The columns scroll themselves: the area only holds them.
        diffArea_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::NEVER);
        diffArea_.set_child(*columns_);
        layOutColumns();
    } else {
        if (!unifiedView_) {
            unifiedView_ = std::make_unique<DiffTextView>("Changed lines");
            unifiedView_->signalColumnsChanged().connect(sigc::track_obj(
                [this] {
                    if (!controller_->sideBySide()) layOutUnified();
                },
                *this));
        }
        // Undoes the policy set for two columns: the single view relies on the area to scroll it.
        diffArea_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
        diffArea_.set_child(*unifiedView_);
        layOutUnified();
    }
}

// `share` is how many views divide the width. At 800 pixels, two views and a cell of 8, it gives
// 800 / 2 / 8 - 3 = 47; the 3 and the lower limit of 8 match columnsAtWidth(). A wrong guess is
// put right by the signal that follows the first allocation.
int ReviewSheet::estimatedColumns(int share) const {
    // Before a view has a width: the area's, or the sheet's own, at the diff's usual cell.
    const int width = diffArea_.get_width() > 1 ? diffArea_.get_width() : kSheetWidth;
    return std::max(8, width / share / kEstimatedCellWidth - 3);
}

// Lays both sides out at one width, the narrower of the two. It needs a diff, which holds for its
// callers because the views are made only after renderDiff() has found one.
void ReviewSheet::layOutColumns() {
    const ReviewedDiff& diff = *controller_->diff();
    const int columns = std::min(leftView_->columnsAtWidth().value_or(estimatedColumns(2)),
                                 rightView_->columnsAtWidth().value_or(estimatedColumns(2)));
    // Skips the work only if both sides already stand at this width. New views report 0 and so are
    // filled.
    if (columns == leftView_->shownColumns() && columns == rightView_->shownColumns()) return;
    const std::vector<int> left = DiffTextView::leftColumn(diff);
    const std::vector<int> right = DiffTextView::rightColumn(diff);
    // Each row as tall as its taller side, so the two sides of a row stay level.
    std::vector<int> heights = DiffTextView::heights(diff, left, columns);
    const std::vector<int> rightHeights = DiffTextView::heights(diff, right, columns);
    for (std::size_t row = 0; row < heights.size(); ++row) {
        heights[row] = std::max(heights[row], rightHeights[row]);
    }
    leftView_->show(diff, left, columns, &heights);
    rightView_->show(diff, right, columns, &heights);
}

// Needs no heights, as there is no second column to keep level with. The early return also spares
// a refill when the user switches back to this layout.
void ReviewSheet::layOutUnified() {
    const ReviewedDiff& diff = *controller_->diff();
    const int columns = unifiedView_->columnsAtWidth().value_or(estimatedColumns(1));
    if (columns == unifiedView_->shownColumns()) return;
    unifiedView_->show(diff, DiffTextView::unified(diff), columns);
}

// Sets both states, so it serves for the start of an approval, for its end and for the first
// display. Approve is disabled meanwhile, which keeps a second click from starting another.
void ReviewSheet::renderCommitting() {
    const bool committing = controller_->committing();
    approve_.set_sensitive(!committing);
    // A change on its way into the repository can no longer be discarded.
    discard_.set_sensitive(controller_->canDiscard());
    approving_.set_visible(committing);
    approving_.set_spinning(committing);
    for (Gtk::Widget* child = approveLabel_.get_first_child(); child;
         child = child->get_next_sibling()) {
        // The spinner shares the box with the icon and text, so it is left out here and its
        // visibility set above.
        if (child != &approving_) child->set_visible(!committing);
    }
}

Glib::ustring ReviewSheet::kindText() const { return kind_.get_text(); }

// The views now on display, left before right, or none while the area is empty, as between a
// replaced change and its new diff.
std::vector<DiffTextView*> ReviewSheet::textViews() {
    if (diffArea_.get_child() == nullptr) return {};
    // A unified view kept from earlier may be out of the area, so having a parent counts as well
    // as the layout.
    if (unifiedView_ && unifiedView_->get_parent() && !controller_->sideBySide()) {
        return {unifiedView_.get()};
    }
    if (columns_ && controller_->sideBySide()) return {leftView_.get(), rightView_.get()};
    return {};
}

}  // namespace qv
