#include "Views/Sites/SitesView.h"

#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/noselection.h>
#include <gtkmm/signallistitemfactory.h>

#include <algorithm>
#include <map>

#include "Controllers/Shared/ScreenGutter.h"
#include "Controllers/Sites/AddSiteController.h"
#include "Controllers/Sites/DeploymentController.h"
#include "Controllers/Sites/MemoryController.h"
#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/StateViews.h"
#include "Views/Shared/ChoiceMenuButton.h"
#include "Views/Shared/Layout.h"
#include "Views/Shared/ScreenToolbar.h"
#include "Views/Shared/Sheet.h"
#include "Views/Shared/ToolbarButton.h"
#include "Views/Shared/WidthWatchBin.h"
#include "Views/Sites/AddSiteSheet.h"
#include "Views/Sites/DeploymentSheet.h"
#include "Views/Sites/MemorySheet.h"

namespace qv {

namespace {

SiteItem* itemOf(gconstpointer object) {
    return dynamic_cast<SiteItem*>(
        Glib::ObjectBase::_get_current_wrapper(G_OBJECT(const_cast<gpointer>(object))));
}

constexpr int kCellInset = 6;  // half the 12 points between cards, on each side of a card

// A grid keeps cards for 30 rows around what it shows, however many are in view; past that it
// makes no more, so the rest of the sites can come at once.
constexpr guint kKeptRows = 33;
// Rows the grid gets with its first width: more than a window shows.
constexpr guint kFirstRows = 3;

}  // namespace

SitesView::SitesView(std::shared_ptr<SitesController> controller, SiteThumbnails& thumbnails)
    : Gtk::Box(Gtk::Orientation::VERTICAL),
      controller_(std::move(controller)),
      thumbnails_(thumbnails) {
    add_css_class("qv-sites-view");
    set_hexpand(true);
    set_vexpand(true);
    // Cards are created anew with this screen, so pages that failed before get another try.
    thumbnails_.forgetFailures();
    vscodeFlow_ = [controller = controller_](SiteWorkspace site, OpenInVSCode::Status status) {
        controller->openInVSCode(std::move(site), std::move(status));
    };

    buildToolbar();
    column_.append(*toolbar_);
    empty_ = std::make_unique<EmptyStateView>(
        "folder.badge.plus", "No websites yet",
        "Connect a GitHub repository to start editing it with the agent.", "Add Website",
        [this] { showAddSheet(); }, true);
    empty_->set_vexpand(true);
    empty_->set_hexpand(true);
    column_.append(*empty_);
    buildGrid();
    column_.append(scroller_);

    watch_ = Gtk::make_managed<WidthWatchBin>();
    watch_->setChild(&column_);
    watch_->set_hexpand(true);
    watch_->set_vexpand(true);
    watch_->signalWidthChanged().connect(sigc::mem_fun(*this, &SitesView::onWidthChanged));
    append(*watch_);

    storeChanges_ = controller_->signalSitesChanged().connect([this] { syncItems(); });
    activeChanges_ = controller_->signalActiveChanged().connect([this] { updateActive(); });
    // "Add Website…" chosen on another screen built this one: the sheet opens once it shows.
    if (controller_->takePendingAddSite()) wantsAddSheet_ = true;
    addRequests_ = controller_->signalAddSiteRequested().connect([this] { showAddSheet(); });
    mapped_ = signal_map().connect([this] {
        if (wantsAddSheet_) showAddSheet();
        scheduleVisibility();
    });
    syncItems();
}

SitesView::~SitesView() {
    if (fillTick_ != 0) grid_->remove_tick_callback(fillTick_);
    storeChanges_.disconnect();
    activeChanges_.disconnect();
    addRequests_.disconnect();
    visibilityPass_.disconnect();
    mapped_.disconnect();
    sheet_.destroyNow();
    for (SiteCard* card : bound_) card->unbind();
    bound_.clear();
}

void SitesView::buildToolbar() {
    toolbar_ = Gtk::make_managed<ScreenToolbar>(gutter_);
    searchField_ = Gtk::make_managed<ToolbarSearchField>("Search sites", 240);
    searchField_->signalChanged().connect([this](const std::string& text) { setSearch(text); });
    toolbar_->append(*searchField_);

    sortMenu_ = Gtk::make_managed<ChoiceMenuButton>("Sort", "arrow.up.arrow.down", "sort");
    std::vector<ChoiceMenuButton::Choice> sorts;
    for (SiteSort sort : kAllSiteSorts) {
        sorts.push_back({std::string(rawValue(sort)), std::string(rawValue(sort))});
    }
    sortMenu_->setChoices(sorts, std::string(rawValue(sort_)));
    sortMenu_->signalChosen().connect([this](const std::string& id) {
        setSort(id == rawValue(SiteSort::Technology) ? SiteSort::Technology : SiteSort::Name);
    });
    toolbar_->append(*sortMenu_);
    toolbar_->appendSpacer();

    addButton_ = Gtk::make_managed<ToolbarButton>("Add Website", "plus", true);
    addButton_->signal_clicked().connect([this] { showAddSheet(); });
    toolbar_->append(*addButton_);
}

void SitesView::buildGrid() {
    store_ = Gio::ListStore<SiteItem>::create();
    // gtkmm 4.8 wraps neither custom filters nor custom sorters.
    filter_ = Glib::wrap(GTK_FILTER(gtk_custom_filter_new(&SitesView::matchItem, this, nullptr)));
    filtered_ = Gtk::FilterListModel::create(store_, filter_);
    sorter_ =
        Glib::wrap(GTK_SORTER(gtk_custom_sorter_new(&SitesView::compareItems, this, nullptr)));
    sorted_ = Gtk::SortListModel::create(filtered_, sorter_);

    auto factory = Gtk::SignalListItemFactory::create();
    factory->signal_setup().connect([this](const Glib::RefPtr<Gtk::ListItem>& cell) {
        auto* card = Gtk::make_managed<SiteCard>(cardActions(), thumbnails_);
        card->set_margin(kCellInset);
        cell->set_child(*card);
        cell->set_activatable(false);
    });
    factory->signal_bind().connect([this](const Glib::RefPtr<Gtk::ListItem>& cell) {
        auto* card = dynamic_cast<SiteCard*>(cell->get_child());
        auto item = std::dynamic_pointer_cast<SiteItem>(cell->get_item());
        if (!card || !item) return;
        card->bind(item);
        bound_.insert(card);
        scheduleVisibility();
    });
    // The grid unbinds and binds again every card a search or sort moves; a card given back its
    // own site then has nothing to redo.
    factory->signal_unbind().connect([this](const Glib::RefPtr<Gtk::ListItem>& cell) {
        auto* card = dynamic_cast<SiteCard*>(cell->get_child());
        if (!card) return;
        card->unbindSoon();
        bound_.erase(card);
    });
    factory->signal_teardown().connect([this](const Glib::RefPtr<Gtk::ListItem>& cell) {
        if (auto* card = dynamic_cast<SiteCard*>(cell->get_child())) bound_.erase(card);
    });

    // Making a card costs about a millisecond: the whole kept window of a large list in one
    // frame would hold up the screen's first paint.
    shown_ = Gtk::SliceListModel::create(sorted_, 0, 0);
    grid_ = Gtk::make_managed<Gtk::GridView>(Gtk::NoSelection::create(shown_), factory);
    a11y::setLabel(*grid_, "Sites");
    grid_->add_css_class("qv-site-grid");
    // Cards take their natural height: the thumbnail's is 9/16 of its width.
    grid_->set_vscroll_policy(Gtk::Scrollable::Policy::NATURAL);
    grid_->set_margin_bottom(20 - kCellInset);
    scroller_.set_child(*grid_);
    scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller_.set_vexpand(true);
    scroller_.set_hexpand(true);
    auto adjustment = scroller_.get_vadjustment();
    adjustment->signal_value_changed().connect([this] { scheduleVisibility(); });
    adjustment->signal_changed().connect([this] { scheduleVisibility(); });
}

SiteCard::Actions SitesView::cardActions() {
    SiteCard::Actions actions;
    actions.setActive = [this](const SiteWorkspace& site) { controller_->setActive(site); };
    actions.openAgent = [this](const SiteWorkspace& site) { controller_->openAgent(site); };
    actions.openPreview = [this](const SiteWorkspace& site) { controller_->openPreview(site); };
    actions.openInVSCode = [this](const Glib::RefPtr<SiteItem>& item) {
        // The item, not the card, keeps the status: the card may show another site by the time
        // the clone is ready.
        vscodeFlow_(item->site(),
                    [item](const std::string& status) { item->setVSCodeStatus(status); });
    };
    actions.showDeployment = [this](const SiteWorkspace& site) {
        sheet_.present(
            *this, [&] { return layout::make<DeploymentSheet>(controller_->deploymentFor(site)); });
    };
    actions.showMemory = [this](const SiteWorkspace& site) {
        sheet_.present(*this,
                       [&] { return layout::make<MemorySheet>(controller_->memoryFor(site)); });
    };
    actions.remove = [this](const SiteWorkspace& site) { controller_->remove(site); };
    return actions;
}

void SitesView::setSearch(const std::string& text) {
    if (searchField_->text() != text) searchField_->setText(text);
    if (text == search_) return;
    search_ = text;
    const std::string query = siteSearchQuery(search_);
    if (query == query_) return;
    // Matching is by substring: a query that holds the last one can only drop sites, and one
    // the last one holds can only add them, so the filter needs to look at only those.
    GtkFilterChange change = GTK_FILTER_CHANGE_DIFFERENT;
    if (query.find(query_) != std::string::npos) {
        change = GTK_FILTER_CHANGE_MORE_STRICT;
    } else if (query_.find(query) != std::string::npos) {
        change = GTK_FILTER_CHANGE_LESS_STRICT;
    }
    query_ = query;
    gtk_filter_changed(filter_->gobj(), change);
}

void SitesView::setSort(SiteSort sort) {
    if (sortMenu_->current() != rawValue(sort)) sortMenu_->setCurrent(std::string(rawValue(sort)));
    if (sort == sort_) return;
    sort_ = sort;
    resort();
}

std::vector<SiteWorkspace> SitesView::visibleSites() const {
    std::vector<SiteWorkspace> out;
    for (guint i = 0; i < sorted_->get_n_items(); ++i) {
        auto item = std::dynamic_pointer_cast<SiteItem>(sorted_->get_object(i));
        if (item) out.push_back(item->site());
    }
    return out;
}

bool SitesView::showsEmptyState() const { return empty_->get_visible(); }

std::vector<SiteCard*> SitesView::boundCards() const { return {bound_.begin(), bound_.end()}; }

gboolean SitesView::matchItem(gpointer object, gpointer data) {
    auto* self = static_cast<SitesView*>(data);
    SiteItem* item = itemOf(object);
    return item && siteMatches(item->key(), self->query_);
}

int SitesView::compareItems(gconstpointer a, gconstpointer b, gpointer data) {
    auto* self = static_cast<SitesView*>(data);
    SiteItem* left = itemOf(a);
    SiteItem* right = itemOf(b);
    if (!left || !right) return 0;
    const int byKey = compareSites(left->key(), right->key(), self->sort_);
    if (byKey != 0) return byKey;
    // Equal keys keep the stored order: the sort is stable.
    if (left->storedIndex() == right->storedIndex()) return 0;
    return left->storedIndex() < right->storedIndex() ? -1 : 1;
}

void SitesView::refilter() { gtk_filter_changed(filter_->gobj(), GTK_FILTER_CHANGE_DIFFERENT); }

void SitesView::resort() { gtk_sorter_changed(sorter_->gobj(), GTK_SORTER_CHANGE_DIFFERENT); }

void SitesView::syncItems() {
    const auto& sites = controller_->sites();
    std::map<Uuid, Glib::RefPtr<SiteItem>> known;
    std::vector<Uuid> before;
    for (guint i = 0; i < store_->get_n_items(); ++i) {
        auto item = store_->get_item(i);
        known[item->site().id] = item;
        before.push_back(item->site().id);
    }
    std::vector<Glib::RefPtr<SiteItem>> next;
    std::vector<Uuid> after;
    next.reserve(sites.size());
    for (std::size_t i = 0; i < sites.size(); ++i) {
        auto found = known.find(sites[i].id);
        Glib::RefPtr<SiteItem> item;
        if (found != known.end()) {
            item = found->second;
            item->setSite(sites[i], i);
        } else {
            item = SiteItem::create(sites[i], i);
        }
        next.push_back(item);
        after.push_back(sites[i].id);
    }
    if (before != after) {
        store_->splice(0, store_->get_n_items(), next);
    } else {
        // Same sites in the same order: names or stacks may have changed.
        refilter();
        resort();
    }
    updateActive();
    updateContent();
}

void SitesView::updateActive() {
    auto active = controller_->activeSite();
    for (guint i = 0; i < store_->get_n_items(); ++i) {
        auto item = store_->get_item(i);
        item->setActive(active && active->id == item->site().id);
    }
}

void SitesView::updateContent() {
    const bool none = controller_->sites().empty();
    empty_->set_visible(none);
    scroller_.set_visible(!none);
}

void SitesView::onWidthChanged(int width) {
    gutter_ = screenGutter(width);
    toolbar_->setGutter(gutter_);
    const double inner = std::max(0.0, width - 2 * gutter_);
    columns_ = adaptiveColumns(inner);
    const double used = columns_.count * columns_.width + (columns_.count - 1) * kCardSpacing;
    // The cards take only the columns' width; what is left stays empty at the trailing side.
    const int start = std::max(0, static_cast<int>(gutter_) - kCellInset);
    const int gridWidth = static_cast<int>(used) + 2 * kCellInset;
    grid_->set_margin_start(start);
    grid_->set_margin_end(std::max(0, width - start - gridWidth));
    grid_->set_min_columns(static_cast<guint>(columns_.count));
    grid_->set_max_columns(static_cast<guint>(columns_.count));
    const guint first = static_cast<guint>(columns_.count) * kFirstRows;
    if (shown_->get_size() < first) shown_->set_size(first);
    if (fillTick_ == 0 && shown_->get_size() != G_MAXUINT) {
        fillTick_ = grid_->add_tick_callback(
            [this](const Glib::RefPtr<Gdk::FrameClock>&) { return growShown(); });
    }
    scheduleVisibility();
}

bool SitesView::growShown() {
    const guint columns = static_cast<guint>(std::max(1, columns_.count));
    const guint next = shown_->get_size() + columns;
    if (next >= columns * kKeptRows || next >= store_->get_n_items()) {
        shown_->set_size(G_MAXUINT);
        fillTick_ = 0;
        return false;
    }
    shown_->set_size(next);
    return true;
}

void SitesView::scheduleVisibility() {
    if (visibilityPass_.connected()) return;
    // After layout has placed the newly bound cards; brief scrolls past a card start nothing.
    visibilityPass_ = Glib::signal_timeout().connect(
        [this] {
            checkVisibility();
            return false;
        },
        60);
}

void SitesView::checkVisibility() {
    visibilityPass_.disconnect();
    const double height = scroller_.get_height();
    for (SiteCard* card : bound_) {
        bool inView = false;
        if (card->get_mapped() && scroller_.get_mapped()) {
            graphene_rect_t bounds;
            if (gtk_widget_compute_bounds(GTK_WIDGET(card->gobj()), GTK_WIDGET(scroller_.gobj()),
                                          &bounds)) {
                const double top = bounds.origin.y;
                const double bottom = top + bounds.size.height;
                inView = bounds.size.height > 0 && bottom > 0 && top < height;
            }
        }
        card->setInView(inView);
    }
}

Gtk::Window* SitesView::sheet() const { return sheet_.get(); }

void SitesView::showAddSheet() {
    if (Gtk::Window* open = sheet_.get()) {
        // One sheet at a time; a repeated request leaves the open one where it is.
        if (dynamic_cast<AddSiteSheet*>(open)) open->present();
        return;
    }
    if (!get_mapped() || !dynamic_cast<Gtk::Window*>(get_root())) {
        wantsAddSheet_ = true;
        return;
    }
    wantsAddSheet_ = false;
    sheet_.present(*this, [this] { return layout::make<AddSiteSheet>(controller_->addSite()); });
}

}  // namespace qv
