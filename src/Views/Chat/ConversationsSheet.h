#pragma once

#include <giomm/liststore.h>
#include <gtkmm/box.h>
#include <gtkmm/builder.h>
#include <gtkmm/label.h>
#include <gtkmm/listview.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/switch.h>

#include <memory>

#include "Controllers/Chat/ConversationsController.h"
#include "Views/Shared/Sheet.h"

namespace qv {

class EmptyStateView;

// One saved conversation as an item of the sheet's list; updated in place when the store saves
// it again, so that its row (and a rename in progress there) stays.
class ConversationItem : public Glib::Object {
public:
    static Glib::RefPtr<ConversationItem> create(ConversationRef conversation);
    const ConversationRef& conversation() const { return conversation_; }
    void setConversation(ConversationRef conversation);
    sigc::signal<void()>& signalChanged() { return changed_; }

private:
    explicit ConversationItem(ConversationRef conversation);
    ConversationRef conversation_;
    sigc::signal<void()> changed_;
};

// The saved conversations: those of the active site (or all of them), each with Open, Rename
// and Delete. Opening one closes the sheet.
class ConversationsSheet : public Sheet {
public:
    static constexpr const char* kLayout = "ConversationsSheet.ui";

    // Built by layout::make<ConversationsSheet>(controller).
    ConversationsSheet(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                       std::shared_ptr<ConversationsController> controller);
    ~ConversationsSheet() override;

    ConversationsController& controller() { return *controller_; }
    Gtk::Switch& allSitesSwitch() { return allSites_; }
    const Glib::RefPtr<Gio::ListStore<ConversationItem>>& items() const { return items_; }
    bool showsEmptyState() const;

private:
    void reconcile();

    std::shared_ptr<ConversationsController> controller_;
    sigc::connection changed_;
    sigc::connection finished_;
    Glib::RefPtr<Gio::ListStore<ConversationItem>> items_;
    Gtk::Switch& allSites_;
    Gtk::ScrolledWindow& scroller_;
    Gtk::ListView& list_;
    Gtk::Box& emptySlot_;
    std::unique_ptr<EmptyStateView> empty_;
};

}  // namespace qv
