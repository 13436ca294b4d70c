/*
 * Drives the conversation list against a real store, settings and engine from RunRig, checking
 * which rows show, and what renaming, deleting and opening do to the stored records and the
 * engine. Conversations are saved through a helper that waits for the clock to advance, because
 * row order depends on update time. Several tests separate the conversation open in the engine
 * from closed ones, since its live transcript can differ from the stored copy.
 */
#include "Controllers/Chat/ConversationsController.h"

#include <gtest/gtest.h>

#include <thread>

#include "Engine/RunRig.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/Preferences.h"
#include "Support/RunUntilDone.h"

namespace qv {
namespace conversations_controller_test {

using test::RunRig;

// Roles alternate by position, starting with the user, so a single text always becomes a user
// message.
std::vector<ChatMessage> messages(std::vector<std::string> texts) {
    std::vector<ChatMessage> out;
    for (std::string& text : texts) {
        ChatMessage m;
        m.role = out.size() % 2 == 0 ? ChatRole::User : ChatRole::Assistant;
        m.text = std::move(text);
        out.push_back(std::move(m));
    }
    return out;
}

std::vector<std::string> titles(const std::vector<ConversationRef>& rows) {
    std::vector<std::string> out;
    for (const ConversationRef& row : rows) out.push_back(row->title);
    return out;
}

// Returns once the clock reads later than when called, so that whatever is saved next has a
// later update time than anything saved before.
void clockMovesOn() {
    const Date start = now();
    while (now() <= start) std::this_thread::yield();
}

// Saves one conversation after the last, so that update times differ.
ConversationRef saved(ConversationStore& store, std::string title, std::optional<Uuid> site,
                      int count = 2) {
    clockMovesOn();
    std::vector<std::string> texts;
    // Texts are the title plus an index: "Other" with a count of 1 holds just "Other 0".
    for (int i = 0; i < count; ++i) texts.push_back(title + " " + std::to_string(i));
    return store.save(title, messages(texts), site, std::nullopt);
}

TEST(ConversationsController, RowsPerSiteOrAll) {
    RunRig rig;
    SiteWorkspace other = rig.site;
    other.id = Uuid::generate();
    rig.settings->setWorkspaces({rig.site, other});
    ConversationsController sheet(
        {.engine = rig.engine, .settings = rig.settings, .conversations = rig.conversations});
    EXPECT_TRUE(sheet.rows().empty());
    saved(*rig.conversations, "Older here", rig.site.id);
    saved(*rig.conversations, "Elsewhere", other.id);
    saved(*rig.conversations, "Newer here", rig.site.id);
    saved(*rig.conversations, "Without a site", std::nullopt);
    // Only rows of the rig's own site appear, newest first, so "Elsewhere" and the one without a
    // site are left out.
    EXPECT_EQ(titles(sheet.rows()), (std::vector<std::string>{"Newer here", "Older here"}));
    sheet.setShowAll(true);
    EXPECT_EQ(titles(sheet.rows()).size(), 4u);
    EXPECT_EQ(titles(sheet.rows())[0], "Without a site");

    // With no workspace left, the unfiltered view is off again and only conversations saved
    // without a site match.
    rig.settings->setWorkspaces({});
    sheet.setShowAll(false);
    EXPECT_EQ(titles(sheet.rows()), std::vector<std::string>{"Without a site"});
}

TEST(ConversationsController, RenamingAClosedOneGoesToTheStore) {
    RunRig rig;
    ConversationsController sheet(
        {.engine = rig.engine, .settings = rig.settings, .conversations = rig.conversations});
    ConversationRef first = saved(*rig.conversations, "First", rig.site.id);
    saved(*rig.conversations, "Second", rig.site.id);
    EXPECT_EQ(titles(sheet.rows()), (std::vector<std::string>{"Second", "First"}));
    sheet.setShowAll(true);
    const std::vector<std::string> allBefore = titles(sheet.rows());
    sheet.setShowAll(false);

    sheet.startRename(*first);
    EXPECT_EQ(sheet.renamingID(), first->id);
    EXPECT_EQ(sheet.renameText(), "First");
    sheet.setRenameText("  Hero spacing \n");
    clockMovesOn();  // a later update time
    sheet.commitRename(first->id);
    EXPECT_FALSE(sheet.renamingID().has_value());
    // The new title is trimmed, and the later update time lifts the row above "Second", which was
    // saved after it.
    EXPECT_EQ(titles(sheet.rows()), (std::vector<std::string>{"Hero spacing", "Second"}));
    sheet.setShowAll(true);
    EXPECT_EQ(titles(sheet.rows()).size(), allBefore.size());
    // The view of all conversations keeps the renamed row in second place, unlike the site view
    // above, where it comes first.
    EXPECT_EQ(titles(sheet.rows())[1], "Hero spacing");

    // Fetched again by id because first was obtained before the title changed. A blank title then
    // ends the renaming but leaves the stored title alone.
    sheet.startRename(*rig.conversations->conversation(first->id));
    sheet.setRenameText("   ");
    sheet.commitRename(first->id);
    EXPECT_EQ(rig.conversations->conversation(first->id)->title, "Hero spacing");
    EXPECT_FALSE(sheet.renamingID().has_value());
}

TEST(ConversationsController, RenamingTheOpenOneSavesItsTranscript) {
    RunRig rig;
    ConversationsController sheet(
        {.engine = rig.engine, .settings = rig.settings, .conversations = rig.conversations});
    ConversationRef open = saved(*rig.conversations, "Open", rig.site.id);
    rig.engine->loadConversation(*open);
    EXPECT_TRUE(sheet.isOpen(open->id));
    // The engine now holds three messages while the store still has two. Renaming the open
    // conversation must save the live transcript, so the stored count becomes 3; changing only the
    // stored title would leave it at 2.
    std::vector<ChatMessage> grown = rig.engine->transcript();
    grown.push_back(messages({"one more"})[0]);
    rig.engine->setTranscript(grown);
    sheet.startRename(*open);
    sheet.setRenameText("Renamed");
    sheet.commitRename(open->id);
    ConversationRef stored = rig.conversations->conversation(open->id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->title, "Renamed");
    EXPECT_EQ(stored->messages.size(), 3u);
}

TEST(ConversationsController, DeletingTheOpenOneKeepsItsTranscript) {
    RunRig rig;
    ConversationsController sheet(
        {.engine = rig.engine, .settings = rig.settings, .conversations = rig.conversations});
    ConversationRef open = saved(*rig.conversations, "Open", rig.site.id);
    ConversationRef closed = saved(*rig.conversations, "Closed", rig.site.id);
    rig.engine->loadConversation(*open);
    // Makes sure the key is set beforehand, otherwise its absence after the removal would prove
    // nothing.
    ASSERT_TRUE(rig.preferences->string(AgentEngine::kCurrentConversationKey).has_value());

    // Removing a closed conversation must leave the engine's current one untouched.
    sheet.remove(closed->id);
    EXPECT_EQ(titles(sheet.rows()), std::vector<std::string>{"Open"});
    EXPECT_EQ(rig.engine->currentConversationID(), open->id);

    sheet.remove(open->id);
    EXPECT_TRUE(sheet.rows().empty());
    EXPECT_FALSE(rig.engine->currentConversationID().has_value());
    EXPECT_FALSE(rig.preferences->string(AgentEngine::kCurrentConversationKey).has_value());
    // The two messages stay on screen in the engine although their record is gone and no
    // conversation is current.
    EXPECT_EQ(rig.engine->transcript().size(), 2u);
    // Flushed first so that the second store, which reads the same file afresh, sees the removals
    // on disk.
    rig.conversations->flush();
    ConversationStore reread(rig.dir / "conversations.json");
    EXPECT_TRUE(reread.conversations().empty());
}

TEST(ConversationsController, OpeningStopsARunAndCloses) {
    RunRig rig;
    ConversationsController sheet(
        {.engine = rig.engine, .settings = rig.settings, .conversations = rig.conversations});
    ConversationRef other = saved(*rig.conversations, "Other", rig.site.id, 1);
    rig.model->steps.push_back({});
    // A hanging step keeps the run from finishing by itself, so the Idle state checked later can
    // only come from open() stopping it.
    rig.model->steps[0].hang = true;
    rig.engine->send("Working on it");
    // Opening before the engine is busy would not test the interruption.
    ASSERT_TRUE(test::spinUntil([&] { return isBusy(rig.engine->state()); }));
    int finished = 0;
    sheet.signalFinished().connect([&] { ++finished; });
    sheet.open(other->id);
    // The signal has fired exactly once by the time open() returns; the test does not wait for it.
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(rig.engine->state(), AgentState::Idle);
    EXPECT_EQ(rig.engine->currentConversationID(), other->id);
    // The loaded transcript replaces the interrupted one: only the single saved message remains,
    // without "Working on it".
    ASSERT_EQ(rig.engine->transcript().size(), 1u);
    EXPECT_EQ(rig.engine->transcript()[0].text, "Other 0");
}

TEST(ConversationsController, SubtitleAlwaysSaysMessages) {
    SavedConversation one;
    one.messages = messages({"only"});
    const std::string subtitle = ConversationsController::subtitle(one);
    EXPECT_TRUE(subtitle.starts_with("1 messages \u00B7 ")) << subtitle;
    // Sizes are in bytes, and the text after the separator must take at least seven. Its exact
    // wording is left open.
    EXPECT_GT(subtitle.size(), std::string("1 messages \u00B7 ").size() + 6);
}

}  // namespace conversations_controller_test
}  // namespace qv
