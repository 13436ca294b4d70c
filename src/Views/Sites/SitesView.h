#pragma once

#include <giomm/liststore.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/filterlistmodel.h>
#include <gtkmm/gridview.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/slicelistmodel.h>
#include <gtkmm/sortlistmodel.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Controllers/Sites/OpenInVSCode.h"
#include "Controllers/Sites/SiteListRules.h"
#include "Controllers/Sites/SitesController.h"
#include "Views/Shared/ToolbarButton.h"
#include "Views/Shared/ToolbarSearchField.h"
#include "Views/Shared/WindowSlot.h"
#include "Views/Sites/SiteCard.h"
#include "Views/Sites/SiteItem.h"
#include "Views/Sites/SiteThumbnails.h"

namespace qv {

class ChoiceMenuButton;
class Sheet;
class ToolbarButton;
class ScreenToolbar;
class EmptyStateView;
class WidthWatchBin;

// The site list: a search, a sort and "Add Website" above a grid of site cards that recycles its
// cards as it scrolls. It owns no sites: every change goes through its controller, and the grid
// follows the store. It opens the add-site sheet, and the cards' deployment and memory
// sheets, one at a time.
class SitesView : public Gtk::Box {
public:
    explicit SitesView(std::shared_ptr<SitesController> controller,
                       SiteThumbnails& thumbnails = SiteThumbnails::shared());
    ~SitesView() override;

    const std::string& search() const { return search_; }
    void setSearch(const std::string& text);
    SiteSort sort() const { return sort_; }
    void setSort(SiteSort sort);

    // The sites of the grid, in grid order.
    std::vector<SiteWorkspace> visibleSites() const;
    bool showsEmptyState() const;
    double gutter() const { return gutter_; }
    GridColumns columns() const { return columns_; }

    // The add-site sheet, or the card sheet that is open; null when none is.
    Gtk::Window* sheet() const;
    void showAddSheet();

    // The cards the grid has bound now, and which of them are in view (checked at once).
    std::vector<SiteCard*> boundCards() const;
    void checkVisibility();

    // How "Open in VS Code" runs; tests replace the clone and editor steps.
    using VSCodeFlow = std::function<void(SiteWorkspace, OpenInVSCode::Status)>;
    void setVSCodeFlow(VSCodeFlow flow) { vscodeFlow_ = std::move(flow); }

    Gtk::Entry& searchField() { return searchField_->entry(); }
    ChoiceMenuButton& sortMenu() { return *sortMenu_; }
    Gtk::Button& addButton() { return *addButton_; }
    Gtk::GridView& grid() { return *grid_; }

private:
    void buildToolbar();
    void buildGrid();
    void onWidthChanged(int width);
    void syncItems();
    void updateActive();
    void updateContent();
    void refilter();
    void resort();
    void scheduleVisibility();
    bool growShown();
    SiteCard::Actions cardActions();

    static gboolean matchItem(gpointer item, gpointer self);
    static int compareItems(gconstpointer a, gconstpointer b, gpointer self);

    std::shared_ptr<SitesController> controller_;
    SiteThumbnails& thumbnails_;
    std::string search_;
    std::string query_;
    SiteSort sort_ = SiteSort::Name;
    double gutter_ = 20;
    GridColumns columns_;
    bool wantsAddSheet_ = false;
    VSCodeFlow vscodeFlow_;

    Glib::RefPtr<Gio::ListStore<SiteItem>> store_;
    Glib::RefPtr<Gtk::Filter> filter_;
    Glib::RefPtr<Gtk::FilterListModel> filtered_;
    Glib::RefPtr<Gtk::Sorter> sorter_;
    Glib::RefPtr<Gtk::SortListModel> sorted_;
    // The first of the sorted sites the grid gets: a screenful at once, then a row a frame.
    Glib::RefPtr<Gtk::SliceListModel> shown_;
    guint fillTick_ = 0;
    std::set<SiteCard*> bound_;

    WidthWatchBin* watch_ = nullptr;
    Gtk::Box column_{Gtk::Orientation::VERTICAL};
    ScreenToolbar* toolbar_ = nullptr;
    ToolbarSearchField* searchField_ = nullptr;
    ChoiceMenuButton* sortMenu_ = nullptr;
    ToolbarButton* addButton_ = nullptr;
    std::unique_ptr<EmptyStateView> empty_;
    Gtk::ScrolledWindow scroller_;
    Gtk::GridView* grid_ = nullptr;

    WindowSlot sheet_;
    sigc::connection storeChanges_;
    sigc::connection activeChanges_;
    sigc::connection addRequests_;
    sigc::connection visibilityPass_;
    sigc::connection mapped_;
};

}  // namespace qv
