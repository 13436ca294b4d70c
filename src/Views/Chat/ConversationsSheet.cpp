/*
 * Shows the saved conversations in a recycling list and keeps it in step with a shared controller.
 * Row buttons and the rename field only call the controller. Its change signal comes back to the
 * sheet, which either reconciles the item store, when the set of rows changed, or makes each item
 * emit its own signal. A row listens just to the item it is bound to, so a redraw reaches bound
 * rows and no others. Items are matched by conversation id, which lets a save update an item
 * without rebinding its row.
 */
#include "Views/Chat/ConversationsSheet.h"

#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/listitem.h>
#include <gtkmm/noselection.h>
#include <gtkmm/separator.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/tooltip.h>
#include <sigc++/adaptors/track_obj.h>

#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/ButtonStyles.h"
#include "DesignSystem/Components/IconTile.h"
#include "DesignSystem/Components/StateViews.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "Platform/Core/Text.h"
#include "Views/Shared/Layout.h"

namespace qv {

namespace {

// One row of the list: the open mark, the title (or the rename field) over the message count
// and date, and the row's buttons. Rows are recycled by the list view; `bind` points one at
// another conversation.
class ConversationRow : public Gtk::Box {
public:
    // Builds what every row needs, once per row widget. The click handlers look at `item_` when
    // they run rather than capturing a conversation, so the same connections serve each
    // conversation the row is later bound to, and do nothing while it is bound to none.
    explicit ConversationRow(ConversationsController& controller)
        : Gtk::Box(Gtk::Orientation::HORIZONTAL, 12), controller_(controller) {
        add_css_class("qv-conversation-row");
        texts_.set_hexpand(true);
        texts_.set_valign(Gtk::Align::CENTER);
        title_.set_xalign(0);
        title_.set_ellipsize(Pango::EllipsizeMode::END);
        title_.set_single_line_mode(true);
        title_.add_css_class("qv-conversation-title");
        subtitle_.set_xalign(0);
        subtitle_.add_css_class("qv-caption2");
        subtitle_.add_css_class("qv-text-secondary");
        texts_.append(title_);
        texts_.append(subtitle_);
        open_.set_label("Open");
        PrimaryButtonStyle{false, false}.apply(open_);
        open_.signal_clicked().connect(sigc::track_obj(
            [this] {
                if (item_) controller_.open(item_->conversation()->id);
            },
            *this));
        pencil_.set_child(*SymbolIcon::image("pencil", 15));
        IconButtonStyle{30, 15}.apply(pencil_);
        // Set as tooltip text, it would make GTK ask the X server where the pointer is, a round
        // trip for every row the list builds; given on request, it costs nothing until shown.
        pencil_.set_has_tooltip(true);
        // Returning true tells GTK to show the tooltip with the text just set. The trailing
        // `false` connects this handler ahead of the default one.
        pencil_.signal_query_tooltip().connect(
            [](int, int, bool, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
                tooltip->set_text("Rename conversation");
                return true;
            },
            false);
        a11y::setLabel(pencil_, "Rename conversation");
        pencil_.signal_clicked().connect(sigc::track_obj(
            [this] {
                if (item_) controller_.startRename(*item_->conversation());
            },
            *this));
        trash_.set_child(*SymbolIcon::image("trash", 15));
        IconButtonStyle{30, 15}.apply(trash_);
        trash_.add_css_class("qv-destructive");
        a11y::setLabel(trash_, "Delete conversation");
        trash_.signal_clicked().connect(sigc::track_obj(
            [this] {
                if (item_) controller_.remove(item_->conversation()->id);
            },
            *this));
        for (Gtk::Button* button : {&open_, &pencil_, &trash_}) {
            button->set_valign(Gtk::Align::CENTER);
        }
        append(icon_);
        append(texts_);
        append(open_);
        append(pencil_);
        append(trash_);
    }

    // The item is shared with the list store and can outlive the row, so the row ends its
    // connection here.
    ~ConversationRow() override { itemChanged_.disconnect(); }

    // The old item's signal is dropped before the new one is connected, so a reused row never
    // redraws for a conversation it has left. A null item unbinds: render() returns at once and
    // the widgets keep their last content until the next bind.
    void bind(const Glib::RefPtr<ConversationItem>& item) {
        itemChanged_.disconnect();
        item_ = item;
        if (item_) {
            itemChanged_ =
                item_->signalChanged().connect(sigc::track_obj([this] { render(); }, *this));
        }
        render();
    }

    // Redraws from two sources: the bound item, for title and subtitle, and the controller, which
    // knows which conversation is open and which is being renamed. It can run any number of times
    // for the same item.
    void render() {
        if (!item_) return;
        const SavedConversation& conversation = *item_->conversation();
        const bool open = controller_.isOpen(conversation.id);
        // The tile is replaced only when the open mark flips; the null test makes the first one,
        // since `shownOpen_` starts out false. The old tile leaves its box before the assignment
        // destroys it.
        if (!iconTile_ || open != shownOpen_) {
            if (iconTile_) icon_.remove(*iconTile_);
            iconTile_ =
                std::make_unique<IconTile>(open ? "checkmark.bubble.fill" : "bubble.left.fill",
                                           Theme::adaptive(Theme::accent), std::nullopt, 32, false);
            iconTile_->set_size_request(32, 32);
            icon_.append(*iconTile_);
            shownOpen_ = open;
        }
        // GTK labels accept only valid UTF-8, so a stored title is repaired before it is shown.
        title_.set_text(text::makeValidUtf8(conversation.title));
        subtitle_.set_text(ConversationsController::subtitle(conversation));
        const bool renaming = controller_.renamingID() == conversation.id;
        title_.set_visible(!renaming);
        if (renaming) ensureRenameControls();
        // Once made, the rename controls are hidden between renames, not destroyed. A row that was
        // never renamed has none, hence the test.
        if (rename_) {
            rename_->set_visible(renaming);
            done_->set_visible(renaming);
        }
        open_.set_visible(!renaming);
        pencil_.set_visible(!renaming);
        // The field is filled only when a rename starts. Later renders during the same rename skip
        // this, so they neither overwrite what has been typed nor move the cursor.
        if (renaming && !wasRenaming_) {
            // set_text() emits the changed signal before it returns; the flag stops that handler
            // from sending the text back to the controller as if it had been typed.
            syncing_ = true;
            rename_->set_text(text::makeValidUtf8(controller_.renameText()));
            syncing_ = false;
            // Focus is taken from the idle queue, after the current event has been handled. If the
            // row is destroyed first, track_obj drops the callback.
            Glib::signal_idle().connect_once(
                sigc::track_obj([this] { rename_->grab_focus(); }, *this));
        }
        wasRenaming_ = renaming;
    }

private:
    // The field and its button come with the first rename: a list builds up to a couple of
    // hundred rows at once, and most are never renamed.
    void ensureRenameControls() {
        if (rename_) return;
        rename_ = std::make_unique<Gtk::Entry>();
        rename_->set_placeholder_text("Title");
        a11y::setLabel(*rename_, "Title");
        rename_->signal_changed().connect(sigc::track_obj(
            [this] {
                if (!syncing_) controller_.setRenameText(rename_->get_text());
            },
            *this));
        rename_->signal_activate().connect(sigc::track_obj([this] { commit(); }, *this));
        // Placed right after the title, so it takes the title's spot above the subtitle while the
        // title is hidden.
        texts_.insert_child_after(*rename_, title_);
        done_ = std::make_unique<Gtk::Button>("Done");
        PrimaryButtonStyle{false, false}.apply(*done_);
        done_->set_valign(Gtk::Align::CENTER);
        done_->signal_clicked().connect(sigc::track_obj([this] { commit(); }, *this));
        insert_child_after(*done_, texts_);
    }

    // Return in the field and the Done button both end here. No text is passed, because the
    // field's changed handler has already given the controller each edit.
    void commit() {
        if (item_) controller_.commitRename(item_->conversation()->id);
    }

    // Borrowed from the sheet, which holds it through a shared pointer; the row does not extend
    // its life.
    ConversationsController& controller_;
    Glib::RefPtr<ConversationItem> item_;
    sigc::connection itemChanged_;
    Gtk::Box icon_;
    std::unique_ptr<IconTile> iconTile_;
    // The open state the current tile was drawn for; it means something only once `iconTile_`
    // exists.
    bool shownOpen_ = false;
    Gtk::Box texts_{Gtk::Orientation::VERTICAL, 2};
    Gtk::Label title_;
    std::unique_ptr<Gtk::Entry> rename_;
    Gtk::Label subtitle_;
    std::unique_ptr<Gtk::Button> done_;
    Gtk::Button open_;
    Gtk::Button pencil_;
    Gtk::Button trash_;
    bool syncing_ = false;
    bool wasRenaming_ = false;
};

}  // namespace

// The constructor is private, so items are made here, and the RefPtr takes over the new object's
// first reference without adding another.
Glib::RefPtr<ConversationItem> ConversationItem::create(ConversationRef conversation) {
    return Glib::make_refptr_for_instance(new ConversationItem(std::move(conversation)));
}

ConversationItem::ConversationItem(ConversationRef conversation)
    : conversation_(std::move(conversation)) {}

// Stores before emitting, because a bound row reads conversation() during the emission. The store
// itself reports no change, so the row is not rebound.
void ConversationItem::setConversation(ConversationRef conversation) {
    conversation_ = std::move(conversation);
    changed_.emit();
}

ConversationsSheet::ConversationsSheet(BaseObjectType* cobject,
                                       const Glib::RefPtr<Gtk::Builder>& builder,
                                       std::shared_ptr<ConversationsController> controller)
    : Sheet(cobject),
      controller_(std::move(controller)),
      items_(Gio::ListStore<ConversationItem>::create()),
      allSites_(layout::part<Gtk::Switch>(builder, "allSites")),
      scroller_(layout::part<Gtk::ScrolledWindow>(builder, "scroller")),
      list_(layout::part<Gtk::ListView>(builder, "list")),
      emptySlot_(layout::part<Gtk::Box>(builder, "emptySlot")) {
    layout::part<Gtk::Box>(builder, "saved").prepend(*SymbolIcon::image("checkmark.icloud", 10));
    allSites_.property_active().signal_changed().connect(
        sigc::track_obj([this] { controller_->setShowAll(allSites_.get_active()); }, *this));

    auto factory = Gtk::SignalListItemFactory::create();
    // Setup runs once per row widget, bind each time that widget takes on an item. Rows are not
    // activatable, so only their buttons act.
    factory->signal_setup().connect(sigc::track_obj(
        [this](const Glib::RefPtr<Gtk::ListItem>& item) {
            item->set_activatable(false);
            item->set_child(*Gtk::make_managed<ConversationRow>(*controller_));
        },
        *this));
    factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
        auto* row = dynamic_cast<ConversationRow*>(item->get_child());
        auto conversation = std::dynamic_pointer_cast<ConversationItem>(item->get_item());
        if (row) row->bind(conversation);
    });
    // Binding null cuts the row off from its item while it waits to be reused.
    factory->signal_unbind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
        if (auto* row = dynamic_cast<ConversationRow*>(item->get_child())) row->bind(nullptr);
    });
    list_.set_factory(factory);

    changed_ = controller_->signalChanged().connect(sigc::track_obj(
        [this](ConversationsController::Property property) {
            if (property == ConversationsController::Property::Rows) {
                reconcile();
            } else {
                // Other properties change how rows look, not which rows exist. Items without a
                // bound row have no row listening, so their emission costs next to nothing.
                for (guint i = 0; i < items_->get_n_items(); ++i) {
                    items_->get_item(i)->signalChanged().emit();
                }
            }
        },
        *this));
    // Closing waits for the click that opened a conversation to finish.
    finished_ = controller_->signalFinished().connect(sigc::track_obj(
        [this] {
            Glib::signal_idle().connect_once(sigc::track_obj([this] { this->close(); }, *this));
        },
        *this));
    reconcile();
    // Given after the first fill, so the list takes all rows in one go.
    list_.set_model(Gtk::NoSelection::create(items_));
}

// The controller is shared and may outlive the sheet, so both connections are ended here.
ConversationsSheet::~ConversationsSheet() {
    changed_.disconnect();
    finished_.disconnect();
}

// The empty view is kept once built, so its existence alone does not say that it is showing.
bool ConversationsSheet::showsEmptyState() const { return empty_ && emptySlot_.get_visible(); }

void ConversationsSheet::reconcile() {
    // Items keep their identity (and their rows) across saves; only what moved is moved.
    const std::vector<ConversationRef> rows = controller_->rows();
    if (items_->get_n_items() == 0 && !rows.empty()) {
        // A first fill (or a switch of lists) in one change, not one per row.
        std::vector<Glib::RefPtr<ConversationItem>> fresh;
        fresh.reserve(rows.size());
        for (const ConversationRef& row : rows) fresh.push_back(ConversationItem::create(row));
        // The loop below then finds every position already matching and changes nothing.
        items_->splice(0, 0, fresh);
    }
    // Before step i, positions 0 to i-1 already match `rows`. With A, B, C in the store and C, A
    // wanted, step 0 finds C at 2 and moves it to 0, giving C, A, B; step 1 finds A in place; the
    // trailing B is then removed.
    for (guint i = 0; i < rows.size(); ++i) {
        const Uuid& id = rows[i]->id;
        if (i < items_->get_n_items() && items_->get_item(i)->conversation()->id == id) {
            // An equal ref is left alone, so a conversation that did not change causes no redraw.
            if (items_->get_item(i)->conversation() != rows[i]) {
                items_->get_item(i)->setConversation(rows[i]);
            }
            continue;
        }
        std::optional<guint> found;
        // The search starts past i, since earlier positions are settled and i itself has just
        // failed to match.
        for (guint j = i + 1; j < items_->get_n_items(); ++j) {
            if (items_->get_item(j)->conversation()->id == id) {
                found = j;
                break;
            }
        }
        if (found) {
            // This reference keeps the item alive while it is out of the store.
            Glib::RefPtr<ConversationItem> item = items_->get_item(*found);
            items_->remove(*found);
            item->setConversation(rows[i]);
            items_->insert(i, item);
        } else {
            items_->insert(i, ConversationItem::create(rows[i]));
        }
    }
    while (items_->get_n_items() > rows.size()) items_->remove(items_->get_n_items() - 1);
    scroller_.set_visible(!rows.empty());
    // Built only when needed: its art costs a good part of opening a long list.
    if (rows.empty() && !empty_) {
        empty_ = std::make_unique<EmptyStateView>(
            "bubble.left.and.text.bubble.right", "No conversations yet",
            std::string("Start a chat \u2014 it is saved as you go, and shows up here."),
            std::nullopt, nullptr, true);
        empty_->set_vexpand(true);
        emptySlot_.append(*empty_);
    }
    emptySlot_.set_visible(rows.empty());
}

}  // namespace qv
