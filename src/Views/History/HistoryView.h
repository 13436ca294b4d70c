#pragma once

#include <giomm/liststore.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/listview.h>
#include <gtkmm/overlay.h>
#include <gtkmm/revealer.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/slicelistmodel.h>
#include <gtkmm/spinner.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Controllers/History/HistoryController.h"
#include "Views/History/HistoryRowItem.h"
#include "Views/Shared/ToolbarButton.h"
#include "Views/Shared/ToolbarSearchField.h"

namespace qv {

class ChoiceMenuButton;
class ToolbarButton;
class ScreenToolbar;
class CommitDetails;
class HistoryRow;
class WidthWatchBin;
class ColumnWidthBin;

// The commit history of one site's branch: a site menu, a search and "Refresh" above a list of
// day sections whose header stays pinned at the top while its day scrolls, and a details column
// for the selected commit. The list recycles its rows.
class HistoryView : public Gtk::Box {
public:
    explicit HistoryView(std::shared_ptr<HistoryController> controller);
    ~HistoryView() override;

    HistoryController& controller() { return *controller_; }
    HistoryContent shownContent() const { return shown_; }
    bool showsDetails() const { return revealer_.get_reveal_child(); }
    // The details have slid all the way in.
    bool detailsRevealed() const { return revealer_.get_child_revealed(); }
    CommitDetails* details() const { return details_; }
    Gtk::Widget& detailsColumn() { return detailsColumn_; }
    double gutter() const { return gutter_; }

    // The day headers of the list, in order, and the one pinned at the top edge now.
    std::vector<std::string> dayLabels() const;
    std::string pinnedLabel() const;
    void updatePinnedHeader();
    std::vector<HistoryRow*> boundRows() const { return {bound_.begin(), bound_.end()}; }

    ChoiceMenuButton& siteMenu() { return *siteMenu_; }
    Gtk::Entry& searchField() { return searchField_->entry(); }
    Gtk::Button& refreshButton() { return *refresh_; }
    Gtk::ScrolledWindow& listScroller() { return scroller_; }

private:
    void buildHeader();
    void buildList();
    void render();
    void renderContent();
    void rebuildRows();
    void markSelection();
    void onWidthChanged(int width);

    std::shared_ptr<HistoryController> controller_;
    HistoryContent shown_ = HistoryContent::NoSites;
    double gutter_ = 20;

    WidthWatchBin* watch_ = nullptr;
    Gtk::Box column_{Gtk::Orientation::VERTICAL};
    ScreenToolbar* header_ = nullptr;
    ChoiceMenuButton* siteMenu_ = nullptr;
    ToolbarSearchField* searchField_ = nullptr;
    ToolbarButton* refresh_ = nullptr;

    Gtk::Box body_{Gtk::Orientation::HORIZONTAL};
    Gtk::Box content_{Gtk::Orientation::VERTICAL};
    Gtk::Widget* state_ = nullptr;  // the empty, error or loading panel shown in `content_`
    Gtk::Overlay listLayer_;
    Gtk::ScrolledWindow scroller_;
    Gtk::ListView* list_ = nullptr;
    Gtk::Label pinned_;
    Gtk::Revealer revealer_;
    Gtk::Box detailsColumn_{Gtk::Orientation::VERTICAL};
    ColumnWidthBin* detailsWidth_ = nullptr;
    CommitDetails* details_ = nullptr;

    Glib::RefPtr<Gio::ListStore<HistoryRowItem>> rows_;
    // The first of the rows the list gets: a screenful at once, the rest over the next frames.
    Glib::RefPtr<Gtk::SliceListModel> shownRows_;
    guint fillTick_ = 0;
    std::vector<Glib::RefPtr<HistoryRowItem>> commitItems_;
    std::uint64_t itemsVersion_ = 0;
    std::vector<std::size_t> shownFiltered_;
    std::int64_t shownToday_ = 0;
    std::string shownBranch_;
    std::optional<CommitEntry> shownSelection_;
    std::set<HistoryRow*> bound_;

    sigc::connection changes_;
    sigc::connection mapped_;
};

}  // namespace qv
