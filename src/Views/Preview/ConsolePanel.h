#pragma once

#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include <memory>
#include <string>

#include "Controllers/Preview/InspectorController.h"
#include "Controllers/Preview/RecordTail.h"
#include "Models/ConsoleLog.h"
#include "Platform/Core/GObjectPtr.h"
#include "Views/Preview/NextFrame.h"

namespace qv {

class SegmentedPicker;
struct ConsoleFilterState;

// The console tab: the level filter, the picked element's tag, and the filtered lines in a list
// that builds rows only for what is on screen. Store changes are taken in once per frame.
class ConsolePanel : public Gtk::Box {
public:
    explicit ConsolePanel(std::shared_ptr<InspectorController> inspector);
    ~ConsolePanel() override;

    // Takes in what the store reported since the last frame, now.
    void sync();

    // What the panel shows, for tests and the gallery.
    unsigned shownRows() const;
    bool showsEmptyText() const;
    bool showsChip() const { return chip_.get_visible(); }
    Glib::ustring chipText() const { return chip_.get_text(); }
    // "N messages dropped in a flood", shown only when some were.
    bool showsDropped() const { return dropped_.get_visible(); }
    Glib::ustring droppedText() const { return dropped_.get_text(); }
    SegmentedPicker& filterPicker() { return *picker_; }
    GtkListView* listView() const { return list_; }

private:
    void scheduleSync();
    void filterChanged();
    void elementChanged();
    void updateEmpty();

    std::shared_ptr<InspectorController> inspector_;
    RecordTail<ConsoleLog> tail_;
    gobj::Ptr<GListStore> store_;
    gobj::Ptr<GtkCustomFilter> filter_;
    ConsoleFilterState* filterState_ = nullptr;  // owned by the filter
    bool filterApplied_ = false;
    gobj::Ptr<GtkFilterListModel> filtered_;
    GtkListView* list_ = nullptr;

    SegmentedPicker* picker_ = nullptr;
    Gtk::Label chip_;
    Gtk::Label dropped_;
    Gtk::Stack body_;
    Gtk::Label empty_;
    Gtk::ScrolledWindow scroller_;
    NextFrame nextSync_{*this, [this] { sync(); }};
    gulong itemsChanged_ = 0;
    sigc::connection logsConnection_;
    sigc::connection requestsConnection_;
    sigc::connection filterConnection_;
    sigc::connection elementConnection_;
    sigc::connection mapConnection_;
};

}  // namespace qv
