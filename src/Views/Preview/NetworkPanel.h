#pragma once

#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include <memory>

#include "Controllers/Preview/InspectorController.h"
#include "Controllers/Preview/RecordTail.h"
#include "Models/NetworkRequest.h"
#include "Platform/Core/GObjectPtr.h"
#include "Views/Preview/NextFrame.h"

namespace qv {

// The network tab: every request the page reported, oldest first, in a list that builds rows
// only for what is on screen. Store changes are taken in once per frame.
class NetworkPanel : public Gtk::Stack {
public:
    explicit NetworkPanel(std::shared_ptr<InspectorController> inspector);
    ~NetworkPanel() override;

    void sync();
    unsigned shownRows() const;
    bool showsEmptyText() const { return shownRows() == 0; }
    GtkListView* listView() const { return list_; }

private:
    void scheduleSync();

    std::shared_ptr<InspectorController> inspector_;
    RecordTail<NetworkRequest> tail_;
    gobj::Ptr<GListStore> store_;
    GtkListView* list_ = nullptr;
    Gtk::Label empty_;
    Gtk::ScrolledWindow scroller_;
    NextFrame nextSync_{*this, [this] { sync(); }};
    sigc::connection requestsConnection_;
    sigc::connection mapConnection_;
};

}  // namespace qv
