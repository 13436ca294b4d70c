/*
 * Opens the ConversationsSheet over a stage's conversation store and checks its list, renaming,
 * deleting and opening. Tests save conversations before open(), act through the sheet's controller
 * or widgets, let the main loop settle and compare the titles in order. The fixture answers the
 * close request itself, so closing only sets a flag and hides the sheet, and TearDown() deletes
 * it.
 */
#include "Views/Chat/ConversationsSheet.h"

#include <gtest/gtest.h>
#include <gtkmm/entry.h>

#include <string>
#include <thread>
#include <vector>

#include "Views/Chat/ChatStage.h"
#include "Views/Shared/Layout.h"

namespace qv {
namespace {

using test::ChatStage;
using test::spinUntil;

ConversationRef saved(ConversationStore& store, std::string title, std::optional<Uuid> site) {
    // Update times must differ for the per-site order.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ChatMessage message;
    message.role = ChatRole::User;
    message.text = title + " text";
    return store.save(title, {message}, site, std::nullopt);
}

// Walks the tree depth first, without testing the root, and adds to what is already in the vector,
// so callers clear it before a second search. Only drawable widgets count, which leaves out fields
// that exist but are hidden.
template <typename T>
void collect(Gtk::Widget& root, std::vector<T*>& out) {
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling()) {
        if (auto* match = dynamic_cast<T*>(child); match && child->is_drawable()) {
            out.push_back(match);
        }
        collect(*child, out);
    }
}

std::vector<std::string> itemTitles(ConversationsSheet& sheet) {
    std::vector<std::string> out;
    for (guint i = 0; i < sheet.items()->get_n_items(); ++i) {
        out.push_back(sheet.items()->get_item(i)->conversation()->title);
    }
    return out;
}

struct SheetFixture : ::testing::Test {
    ChatStage stage;
    ConversationsSheet* sheet = nullptr;
    bool closed = false;

    void open() {
        sheet = layout::make<ConversationsSheet>(stage.conversationsController());
        // Returning true stops GTK's own handling of the close, and the false below connects the
        // handler ahead of the default one. The sheet thus stays alive for the checks until
        // TearDown().
        sheet->signal_close_request().connect(
            [this] {
                closed = true;
                sheet->hide();
                return true;
            },
            false);
        sheet->present();
        ASSERT_TRUE(spinUntil([&] { return sheet->get_mapped(); }));
        ChatStage::settled(*sheet);
    }
    void TearDown() override {
        delete sheet;
        // Runs the work that deleting the sheet leaves on the main loop before the stage goes
        // away.
        ChatStage::pump();
    }
};

TEST_F(SheetFixture, EmptyUntilAllSitesShowsTheOthers) {
    // A copy that differs only in its id, so the id alone decides which site a conversation
    // belongs to.
    SiteWorkspace other = stage.rig.site;
    other.id = Uuid::generate();
    stage.rig.settings->setWorkspaces({stage.rig.site, other});
    saved(*stage.rig.conversations, "Elsewhere", other.id);
    open();
    EXPECT_TRUE(sheet->showsEmptyState());
    sheet->allSitesSwitch().set_active(true);
    EXPECT_FALSE(sheet->showsEmptyState());
    EXPECT_EQ(itemTitles(*sheet), std::vector<std::string>{"Elsewhere"});
}

TEST_F(SheetFixture, SavesDuringARenameKeepTheRowAndItsField) {
    ConversationRef first = saved(*stage.rig.conversations, "First", stage.rig.site.id);
    ConversationRef second = saved(*stage.rig.conversations, "Second", stage.rig.site.id);
    open();
    ASSERT_EQ(itemTitles(*sheet), (std::vector<std::string>{"Second", "First"}));
    // Kept to check later that the list still holds this very object and did not build a new one
    // for the row.
    const Glib::RefPtr<ConversationItem> item = sheet->items()->get_item(1);
    sheet->controller().startRename(*first);
    ChatStage::settled(*sheet);
    std::vector<Gtk::Entry*> fields;
    collect(*sheet, fields);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0]->get_text(), "First");
    fields[0]->set_text("Hero spa");

    // The engine saves another conversation meanwhile: the list changes in place.
    ChatMessage more;
    more.role = ChatRole::Assistant;
    more.text = "later";
    // Passing the second conversation's id updates it in place, and without a title it keeps its
    // old one. It was already the newest, so the order does not change.
    stage.rig.conversations->save(std::nullopt, {first->messages[0], more}, stage.rig.site.id,
                                  second->id);
    ChatStage::settled(*sheet);
    EXPECT_EQ(itemTitles(*sheet), (std::vector<std::string>{"Second", "First"}));
    EXPECT_EQ(sheet->items()->get_item(1), item);
    fields.clear();
    collect(*sheet, fields);
    ASSERT_EQ(fields.size(), 1u);
    // The half-typed name survives the save, as the field was neither rebuilt nor reset.
    EXPECT_EQ(fields[0]->get_text(), "Hero spa");

    fields[0]->set_text("  Hero spacing ");
    g_signal_emit_by_name(fields[0]->gobj(), "activate");
    ChatStage::settled(*sheet);
    // The spaces around the name are trimmed, and the rename counts as an update, which moves the
    // row to the top.
    EXPECT_EQ(itemTitles(*sheet), (std::vector<std::string>{"Hero spacing", "Second"}));
    fields.clear();
    collect(*sheet, fields);
    EXPECT_TRUE(fields.empty());
}

TEST_F(SheetFixture, DeleteAndOpen) {
    ConversationRef a = saved(*stage.rig.conversations, "A", stage.rig.site.id);
    ConversationRef b = saved(*stage.rig.conversations, "B", stage.rig.site.id);
    // Makes A the engine's current conversation, so that deleting it must also clear the engine's
    // current id.
    stage.rig.engine->loadConversation(*a);
    open();
    sheet->controller().remove(a->id);
    ChatStage::pump();
    EXPECT_EQ(itemTitles(*sheet), std::vector<std::string>{"B"});
    EXPECT_FALSE(stage.rig.engine->currentConversationID().has_value());
    EXPECT_FALSE(closed);
    sheet->controller().open(b->id);
    // Deleting left the sheet open; opening a conversation asks it to close, which arrives through
    // the main loop.
    ASSERT_TRUE(spinUntil([&] { return closed; }));
    EXPECT_EQ(stage.rig.engine->currentConversationID(), b->id);
}

}  // namespace
}  // namespace qv
