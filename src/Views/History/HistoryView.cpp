/*
 * Turns the controller's state into the history screen: a toolbar, a commit list grouped by day,
 * views for the other states and a sliding details column. The toolbar, the rows and the close
 * button call the controller, and its change signal runs render(), which compares the new state
 * with what was last shown and updates the difference. The list reads rows_ through a slice that
 * can grow over several frames. The bound cells are tracked in bound_ for the pinned day label,
 * branch changes and teardown.
 */
#include "Views/History/HistoryView.h"

#include <gtk/gtk.h>
#include <gtkmm/noselection.h>
#include <gtkmm/separator.h>
#include <gtkmm/signallistitemfactory.h>
#include <string_view>
#include <unordered_map>

#include "Controllers/History/CommitDates.h"
#include "Controllers/Shared/ScreenGutter.h"
#include "Controllers/Sites/SiteCardRules.h"
#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/Decorative.h"
#include "DesignSystem/Components/StateViews.h"
#include "Views/History/CommitDetails.h"
#include "Views/History/HistoryRow.h"
#include "Views/History/HistorySkeleton.h"
#include "Views/Shared/ChoiceMenuButton.h"
#include "Views/Shared/ColumnWidthBin.h"
#include "Views/Shared/ScreenToolbar.h"
#include "Views/Shared/ToolbarButton.h"
#include "Views/Shared/WidthWatchBin.h"

namespace qv {

namespace {

// The details column: at least, ideally and at most.
constexpr int kDetailsMinWidth = 280;
constexpr int kDetailsWidth = 340;
constexpr int kDetailsMaxWidth = 430;

// A list view keeps 200 rows made and bound, however few are in view; a new list given whole
// makes them all in one frame (a few hundred milliseconds on a busy machine). Rows of 50 points:
// 40 fill a tall window.
constexpr guint kFirstRows = 40;
constexpr guint kKeptRows = 220;

}  // namespace

// The widgets are built before the controller's signal is connected, because render() uses them
// all. The last call draws the current state without waiting for a first change.
HistoryView::HistoryView(std::shared_ptr<HistoryController> controller)
    : Gtk::Box(Gtk::Orientation::VERTICAL), controller_(std::move(controller)) {
    add_css_class("qv-history-view");
    a11y::layoutOnly(listLayer_);
    set_hexpand(true);
    set_vexpand(true);

    buildHeader();
    column_.append(*header_);
    buildList();
    content_.set_hexpand(true);
    content_.set_vexpand(true);
    body_.append(content_);

    detailsColumn_.add_css_class("qv-details-column");
    // The column keeps its own width whatever its texts would like; the list takes the rest.
    detailsWidth_ =
        Gtk::make_managed<ColumnWidthBin>(kDetailsMinWidth, kDetailsWidth, kDetailsMaxWidth);
    detailsWidth_->setChild(&detailsColumn_);
    auto* edge = Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::VERTICAL);
    auto* detailsRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
    detailsRow->append(*edge);
    detailsRow->append(*detailsWidth_);
    revealer_.set_child(*detailsRow);
    revealer_.set_transition_type(Gtk::RevealerTransitionType::SLIDE_LEFT);
    revealer_.set_transition_duration(300);
    revealer_.set_reveal_child(false);
    body_.append(revealer_);
    body_.set_vexpand(true);
    column_.append(body_);

    // The watcher wraps list and details together, so the width it reports includes the details
    // column.
    watch_ = Gtk::make_managed<WidthWatchBin>();
    watch_->setChild(&column_);
    watch_->set_hexpand(true);
    watch_->set_vexpand(true);
    watch_->signalWidthChanged().connect(sigc::mem_fun(*this, &HistoryView::onWidthChanged));
    append(*watch_);

    changes_ = controller_->signalChanged().connect([this] { render(); });
    // The load belongs to the screen being shown; leaving stops it (the destructor).
    mapped_ = signal_map().connect([this] { controller_->appeared(); });
    render();
}

// The tick callback and the connections capture this, so they end first. The change signal is cut
// before disappeared(), so nothing announced from there can render into a view being torn down.
// The loop calls the rows' own unbind(), which leaves bound_ unchanged while it is walked.
HistoryView::~HistoryView() {
    if (fillTick_ != 0) list_->remove_tick_callback(fillTick_);
    changes_.disconnect();
    mapped_.disconnect();
    controller_->disappeared();
    for (HistoryRow* row : bound_) row->unbind();
    bound_.clear();
    // The column is a member; the bin holding it goes later, with the revealer.
    detailsWidth_->setChild(nullptr);
}

void HistoryView::buildHeader() {
    header_ = Gtk::make_managed<ScreenToolbar>(gutter_);
    siteMenu_ = Gtk::make_managed<ChoiceMenuButton>("Site", "folder", "site");
    // The empty id belongs to the "Active Site" entry that render() puts first, and reaches the
    // controller as no chosen site.
    siteMenu_->signalChosen().connect([this](const std::string& id) {
        controller_->chooseSite(id.empty() ? std::nullopt : Uuid::parse(id));
    });
    header_->append(*siteMenu_);

    searchField_ = Gtk::make_managed<ToolbarSearchField>("Search commits", 240);
    searchField_->signalChanged().connect(
        [this](const std::string& text) { controller_->setSearch(text); });
    header_->append(*searchField_);
    header_->appendSpacer();

    refresh_ = Gtk::make_managed<ToolbarButton>("Refresh", "arrow.clockwise", false);
    refresh_->signal_clicked().connect([this] { controller_->refresh(); });
    header_->append(*refresh_);
}

// Chains the models: rows_ holds every row, shownRows_ lets through a first part of them, and
// NoSelection passes that to the list. Selection lives in the items' own flag instead of the
// model. The factory makes cells once and binds them to changing items.
void HistoryView::buildList() {
    rows_ = Gio::ListStore<HistoryRowItem>::create();
    auto factory = Gtk::SignalListItemFactory::create();
    factory->signal_setup().connect([this](const Glib::RefPtr<Gtk::ListItem>& cell) {
        auto* row = Gtk::make_managed<HistoryRow>(
            [this](const CommitEntry& commit) { controller_->select(commit); });
        cell->set_child(*row);
        // The row's button handles clicks, so the list's own activation stays off.
        cell->set_activatable(false);
    });
    factory->signal_bind().connect([this](const Glib::RefPtr<Gtk::ListItem>& cell) {
        auto* row = dynamic_cast<HistoryRow*>(cell->get_child());
        auto item = std::dynamic_pointer_cast<HistoryRowItem>(cell->get_item());
        if (!row || !item) return;
        // shownBranch_ may still be the old branch during a render; the end of render() binds
        // these cells again if it changed.
        row->bind(item, shownBranch_);
        bound_.insert(row);
    });
    factory->signal_unbind().connect([this](const Glib::RefPtr<Gtk::ListItem>& cell) {
        if (auto* row = dynamic_cast<HistoryRow*>(cell->get_child())) {
            row->unbind();
            bound_.erase(row);
        }
    });
    factory->signal_teardown().connect([this](const Glib::RefPtr<Gtk::ListItem>& cell) {
        // A destroyed row left in bound_ would be a dangling pointer for the loops over it.
        if (auto* row = dynamic_cast<HistoryRow*>(cell->get_child())) bound_.erase(row);
    });
    shownRows_ = Gtk::SliceListModel::create(rows_, 0, G_MAXUINT);
    list_ = Gtk::make_managed<Gtk::ListView>(Gtk::NoSelection::create(shownRows_), factory);
    list_->add_css_class("qv-history-list");
    list_->set_margin_bottom(20);
    a11y::setLabel(*list_, "Commits");
    scroller_.set_child(*list_);
    scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller_.set_vexpand(true);
    scroller_.get_vadjustment()->signal_value_changed().connect([this] { updatePinnedHeader(); });
    listLayer_.set_child(scroller_);
    pinned_.set_xalign(0);
    pinned_.set_valign(Gtk::Align::START);
    pinned_.set_size_request(-1, 24);
    pinned_.add_css_class("qv-history-day");
    pinned_.add_css_class("qv-history-pinned");
    // Clicks and scrolling pass through the label to the rows below it.
    pinned_.set_can_target(false);
    pinned_.set_visible(false);
    listLayer_.add_overlay(pinned_);
    listLayer_.set_vexpand(true);
    content_.append(listLayer_);
}

// Reads rows_ instead of the slice, so days not yet let through to the list are included.
std::vector<std::string> HistoryView::dayLabels() const {
    std::vector<std::string> out;
    for (guint i = 0; i < rows_->get_n_items(); ++i) {
        auto item = rows_->get_item(i);
        if (item->isHeader()) out.push_back(item->dayLabel());
    }
    return out;
}

std::string HistoryView::pinnedLabel() const {
    return pinned_.get_visible() ? std::string(pinned_.get_text()) : std::string();
}

// Picks the bound row whose top is nearest to the scroller's upper edge without being below it.
// With tops at -70, -20 and 30 the one at -20 gives the label, be it a header or a commit.
void HistoryView::updatePinnedHeader() {
    // Rows move under a header at the top edge: it names the day of the row that is there.
    const bool scrolled = scroller_.get_vadjustment()->get_value() > 0;
    std::string label;
    double best = -1e9;
    for (HistoryRow* row : bound_) {
        // The list keeps cells bound that are out of view, and only mapped ones are considered.
        if (!row->item() || !row->get_mapped()) continue;
        graphene_rect_t bounds;
        if (!gtk_widget_compute_bounds(GTK_WIDGET(row->gobj()), GTK_WIDGET(scroller_.gobj()),
                                       &bounds)) {
            continue;
        }
        const double top = bounds.origin.y;
        if (top <= 0 && top > best) {
            best = top;
            label = row->item()->dayLabel();
        }
    }
    pinned_.set_text(label);
    pinned_.set_visible(scrolled && !label.empty() && list_->get_visible());
}

// The gutter follows the space left for the list. With the details fully revealed their ideal 340
// is subtracted, so a width of 1200 counts as 860. The header gets the exact value, while the
// margins take it cut to whole pixels.
void HistoryView::onWidthChanged(int width) {
    gutter_ = screenGutter(width - (revealer_.get_child_revealed() ? kDetailsWidth : 0));
    const int gutter = static_cast<int>(gutter_);
    header_->setGutter(gutter_);
    list_->set_margin_start(gutter);
    list_->set_margin_end(gutter);
    pinned_.set_margin_start(gutter);
    pinned_.set_margin_end(gutter);
}

void HistoryView::render() {
    const auto& sites = controller_->sites();
    std::vector<ChoiceMenuButton::Choice> choices{{"", "Active Site"}};
    for (const SiteWorkspace& site : sites)
        choices.push_back({site.id.str(), site_card_rules::shownName(site.name)});
    const auto& chosen = controller_->selectedWorkspaceID();
    siteMenu_->setChoices(choices, chosen ? chosen->str() : std::string(),
                          controller_->scopeLabel());

    const bool loading = controller_->isLoading();
    refresh_->set_sensitive(!loading);
    refresh_->setLoading(loading);

    // Comes before the selection check because rebuilding the rows may clear shownSelection_,
    // which makes a selected commit's details and mark be applied anew.
    renderContent();

    // The details column, exactly while a commit is selected.
    const auto& selected = controller_->selectedCommit();
    const bool hasSites = !sites.empty();
    // Both remembered values must still be the old ones here: markSelection() and the branch step
    // below update them, and moving either up would leave outdated details in place.
    if (selected != shownSelection_ || (selected && shownBranch_ != controller_->branch())) {
        if (details_) detailsColumn_.remove(*details_);
        details_ = nullptr;
        if (selected) {
            details_ = Gtk::make_managed<CommitDetails>(*selected, controller_->scopeSite());
            details_->set_vexpand(true);
            details_->closeButton().signal_clicked().connect(
                [this] { controller_->closeDetails(); });
            detailsColumn_.append(*details_);
        }
    }
    revealer_.set_reveal_child(selected.has_value() && hasSites);
    markSelection();
    if (shownBranch_ != controller_->branch()) {
        shownBranch_ = controller_->branch();
        for (HistoryRow* row : bound_) row->bind(row->item(), shownBranch_);
    }
}

void HistoryView::renderContent() {
    const HistoryContent content = controller_->content();
    const bool list = content == HistoryContent::List;
    // The error view is rebuilt on every render since its message may differ under the same kind.
    // The list has no state view, so for it this block only removes an earlier one.
    if (content != shown_ || !state_ || content == HistoryContent::Error) {
        if (state_) content_.remove(*state_);
        state_ = nullptr;
        switch (content) {
            case HistoryContent::NoSites:
                state_ = Gtk::make_managed<EmptyStateView>(
                    "clock", "No history yet",
                    "Connect a website to inspect its real commit activity.", std::nullopt, nullptr,
                    true);
                break;
            case HistoryContent::Skeleton:
                state_ = Gtk::make_managed<HistorySkeleton>();
                break;
            case HistoryContent::Error:
                state_ = Gtk::make_managed<ErrorStateView>(
                    "History couldn't load",
                    history_rules::errorPanelMessage(controller_->errorMessage().value_or("")),
                    "Try Again", [this] { controller_->refresh(); });
                break;
            case HistoryContent::List:
                break;
            case HistoryContent::NoCommits:
                state_ = Gtk::make_managed<EmptyStateView>(
                    "clock", "No commits found", "This branch has no commit activity yet.",
                    std::nullopt, nullptr, true);
                break;
            case HistoryContent::NoMatches:
                state_ = Gtk::make_managed<EmptyStateView>("magnifyingglass", "No matching commits",
                                                           "Try a message, author, or commit hash.",
                                                           std::nullopt, nullptr, true);
                break;
        }
        if (state_) {
            state_->set_vexpand(true);
            state_->set_hexpand(true);
            content_.append(*state_);
        }
        shown_ = content;
    }
    listLayer_.set_visible(list);
    // updatePinnedHeader() reads this flag to hide the pinned label outside the list.
    list_->set_visible(list);
    if (list) rebuildRows();
    updatePinnedHeader();
}

// Works in two steps: it matches the items to the controller's commits, then fills rows_ with
// headers and items if the filter result or the day changed.
void HistoryView::rebuildRows() {
    const auto& commits = controller_->commits();
    if (itemsVersion_ != controller_->commitsVersion() || commitItems_.size() != commits.size()) {
        // A reload mostly brings the same commits again: their items, and with them the rows
        // the list made for them, stay.
        std::unordered_map<std::string_view, Glib::RefPtr<HistoryRowItem>> previous;
        previous.reserve(commitItems_.size());
        // The keys are views into the items' own hashes, which stay valid because the map also
        // holds the items. Of equal hashes the first is kept.
        for (const auto& item : commitItems_) previous.emplace(item->entry().sha, item);
        std::vector<Glib::RefPtr<HistoryRowItem>> items;
        items.reserve(commits.size());
        bool same = commits.size() == commitItems_.size();
        for (std::size_t i = 0; i < commits.size(); ++i) {
            const CommitEntry& commit = commits[i];
            auto found = previous.find(commit.sha);
            if (found != previous.end() && found->second->entry() == commit) {
                items.push_back(found->second);
                // Taking the item out of the map stops a repeated hash from putting one item into
                // two rows.
                previous.erase(found);
            } else {
                items.push_back(HistoryRowItem::commit(commit));
            }
            // If the sizes differ, same is already false and the short circuit keeps
            // commitItems_[i] from being read past its end.
            same = same && items.back() == commitItems_[i];
        }
        commitItems_ = std::move(items);
        itemsVersion_ = controller_->commitsVersion();
        // The same commits in the same order make the same rows.
        if (!same) shownFiltered_.clear();
        // New items start unselected, so a commit that is still selected has to be marked again.
        shownSelection_.reset();
    }
    const std::int64_t today = commit_dates::localDay(qv::now());
    // The day is compared too, so the first render after midnight groups the commits anew.
    // Otherwise an early return leaves the rows and the scroll position alone.
    if (controller_->filtered() == shownFiltered_ && today == shownToday_ &&
        rows_->get_n_items() > 0) {
        return;
    }
    shownFiltered_ = controller_->filtered();
    shownToday_ = today;
    std::vector<Glib::RefPtr<HistoryRowItem>> rows;
    // The extra 16 is room for day headers; more days only make the vector grow.
    rows.reserve(shownFiltered_.size() + 16);
    bool firstSection = true;
    for (const auto& group : controller_->groups()) {
        rows.push_back(HistoryRowItem::header(group.label, firstSection));
        firstSection = false;
        for (std::size_t i = 0; i < group.commits.size(); ++i) {
            // The groups hold positions in the controller's commits, and commitItems_ keeps that
            // same order.
            const auto& item = commitItems_[group.commits[i]];
            // In a day of three, index 0 is first and index 2 is last, as 2 + 1 equals 3. A lone
            // commit is both.
            item->place(group.label, i == 0, i + 1 == group.commits.size());
            rows.push_back(item);
        }
    }
    // Scrolled down, the reader keeps the place: every row is there at once.
    const bool atTop = scroller_.get_vadjustment()->get_value() <= 0;
    // Set before the splice, so the list does not get all new rows at once: 300 rows start with
    // 40, while 30 rows need no limit.
    shownRows_->set_size(atTop && rows.size() > kFirstRows ? kFirstRows : G_MAXUINT);
    rows_->splice(0, rows_->get_n_items(), rows);
    // A rebuild that starts at 40 again during a fill leaves the running callback to go on from
    // there.
    if (shownRows_->get_size() != G_MAXUINT && fillTick_ == 0) {
        // Runs once per frame. With 300 rows the slice grows 40, 80, 120, 160, 200, and as the
        // next step of 240 passes kKeptRows the limit is lifted. With 100 rows it is lifted after
        // 80. Returning false removes the callback, so the id is cleared for the next fill and for
        // the destructor.
        fillTick_ = list_->add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
            const guint next = shownRows_->get_size() + kFirstRows;
            if (next < kKeptRows && next < rows_->get_n_items()) {
                shownRows_->set_size(next);
                return true;
            }
            shownRows_->set_size(G_MAXUINT);
            fillTick_ = 0;
            return false;
        });
    }
}

// Goes through all items, but setSelected() emits only on a change, so just the rows losing or
// gaining the selection redraw. The whole entry is compared, not only its hash.
void HistoryView::markSelection() {
    const auto& selected = controller_->selectedCommit();
    if (selected == shownSelection_) return;
    for (const auto& item : commitItems_) {
        item->setSelected(selected && item->entry() == *selected);
    }
    shownSelection_ = selected;
}

}  // namespace qv
