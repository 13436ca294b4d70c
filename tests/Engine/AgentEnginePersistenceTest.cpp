#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Engine/AgentEngine.h"
#include "Engine/EngineTestKit.h"
#include "Support/ChatMessages.h"
#include "Support/RunUntilDone.h"

namespace qv {
namespace {

using Peer = AgentEngineTestPeer;
using test::engine::EngineRig;
using namespace std::chrono_literals;

using test::message;

// Counts the store's writes.
struct SaveCounter {
    explicit SaveCounter(ConversationStore& store) {
        store.signalChanged().connect([this] { ++saves; });
    }
    int saves = 0;
};

// Lets a pending autosave fire, so that the store's count of writes is final: nothing else
// writes on its own.
bool autosaveSettles(const AgentEngine& engine) {
    return test::waitFor([&] { return !Peer::autosavePending(engine); }, "the pending autosave");
}

std::optional<std::string> rememberedID(const EngineRig& rig) {
    return rig.preferences->string(AgentEngine::kCurrentConversationKey);
}

TEST(AgentEnginePersistence, ABurstOfChangesSavesOnceAfterTheLast) {
    EngineRig rig;
    AgentEngine& engine = *rig.engine;
    engine.setConversationStore(rig.conversations);
    SaveCounter counter(*rig.conversations);

    engine.setTranscript({message(ChatRole::User, "Hi")});
    // The time between the changes is what is tested. The main loop does not run meanwhile, so
    // the first change's timer cannot fire however long a busy machine makes this.
    std::this_thread::sleep_for(EngineRig::kAutosaveDelay / 2);
    engine.setTranscript({message(ChatRole::User, "Hi"), message(ChatRole::Assistant, "Hello")});
    const auto lastChange = std::chrono::steady_clock::now();
    EXPECT_EQ(counter.saves, 0);
    ASSERT_TRUE(test::waitFor([&] { return counter.saves > 0; }, "the autosave"));
    // Timed from the last change: a timer kept from the first would fire half a delay sooner.
    EXPECT_GE(std::chrono::steady_clock::now() - lastChange, EngineRig::kAutosaveDelay);
    ASSERT_TRUE(autosaveSettles(engine));
    EXPECT_EQ(counter.saves, 1);

    ASSERT_TRUE(engine.currentConversationID());
    ConversationRef saved = rig.conversations->conversation(*engine.currentConversationID());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->messages, engine.transcript());
    EXPECT_EQ(saved->workspaceID, rig.site.id);
    // Remembered in its upper-case text form.
    EXPECT_EQ(rememberedID(rig), engine.currentConversationID()->str());
    std::string remembered = rememberedID(rig).value_or("");
    EXPECT_EQ(remembered.find_first_of("abcdef"), std::string::npos) << remembered;
}

TEST(AgentEnginePersistence, ExplicitSaves) {
    EngineRig rig;
    AgentEngine& engine = *rig.engine;
    engine.setConversationStore(rig.conversations);
    SaveCounter counter(*rig.conversations);
    // Nothing to save: empty transcript, with or without a title.
    EXPECT_EQ(engine.persistConversation(), nullptr);
    EXPECT_EQ(engine.persistConversation("Title"), nullptr);
    EXPECT_EQ(engine.currentConversationID(), std::nullopt);

    engine.setTranscript({message(ChatRole::User, "Make the header blue")});
    ConversationRef first = engine.persistConversation();  // at once, as sending does
    ASSERT_TRUE(first);
    EXPECT_EQ(counter.saves, 1);
    EXPECT_EQ(first->title, "Make the header blue");
    // No change since: nothing is written; a title writes anyway.
    EXPECT_EQ(engine.persistConversation(), nullptr);
    ConversationRef renamed = engine.persistConversation("Header work");
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->id, first->id);
    EXPECT_EQ(renamed->title, "Header work");
    EXPECT_EQ(counter.saves, 2);
    // The autosave of the assignment was not cancelled here, but it finds nothing new.
    ASSERT_TRUE(autosaveSettles(engine));
    EXPECT_EQ(counter.saves, 2);
}

TEST(AgentEnginePersistence, AssigningTheStoreSavesAtOnce) {
    EngineRig rig;
    AgentEngine& engine = *rig.engine;
    SaveCounter counter(*rig.conversations);
    engine.setTranscript({message(ChatRole::User, "Before the store")});
    engine.setConversationStore(rig.conversations);
    EXPECT_EQ(counter.saves, 1);

    EngineRig fresh;  // at start-up the transcript is empty: nothing is written
    SaveCounter freshCounter(*fresh.conversations);
    fresh.engine->setConversationStore(fresh.conversations);
    EXPECT_EQ(freshCounter.saves, 0);
    EXPECT_TRUE(fresh.conversations->conversations().empty());
}

TEST(AgentEnginePersistence, NewChatSavesTheOldOneAndNeverWritesAnEmptyOne) {
    EngineRig rig;
    AgentEngine& engine = *rig.engine;
    engine.setConversationStore(rig.conversations);
    engine.setTranscript({message(ChatRole::User, "Fix the footer")});
    engine.persistConversation();
    Uuid left = *engine.currentConversationID();

    // A run is streaming when the user starts a new chat.
    Cancellable run;
    Peer::startRun(engine, run);
    Peer::setState(engine, AgentState::Streaming);
    Peer::beginStream(engine);
    engine.appendStreamText("Working on the foo");

    SaveCounter counter(*rig.conversations);
    engine.newChat();
    EXPECT_TRUE(run.isCancelled());
    EXPECT_EQ(counter.saves, 1);
    ConversationRef saved = rig.conversations->conversation(left);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->messages.size(), 2u);
    EXPECT_EQ(saved->messages[1].text, "Working on the foo");
    EXPECT_EQ(rememberedID(rig), std::nullopt);

    engine.newChat();  // the empty chat is never written
    ASSERT_TRUE(autosaveSettles(engine));
    EXPECT_EQ(counter.saves, 1);
    EXPECT_EQ(rig.conversations->conversations().size(), 1u);
}

TEST(AgentEnginePersistence, OpeningAConversationRebuildsOnlyTheTexts) {
    EngineRig rig;
    AgentEngine& engine = *rig.engine;
    engine.setConversationStore(rig.conversations);

    ChatMessage user = message(ChatRole::User, "Look at this");
    Attachment image;
    image.filename = "shot.png";
    image.mimeType = "image/png";
    image.data = "\x89PNG";
    user.attachments = {image};
    ChatMessage assistant = message(ChatRole::Assistant, "Fixed it");
    assistant.reasoning = "The margin was wrong";
    ToolEvent read;
    read.name = "read_file";
    read.summary = "Read a.css";
    assistant.toolEvents = {read};
    ConversationRef stored = rig.conversations->save(
        "Old", {user, assistant, message(ChatRole::Tool, "tool output")}, rig.site.id, {});

    // Something is streaming in the conversation being left.
    engine.setTranscript({message(ChatRole::User, "Current")});
    Peer::setState(engine, AgentState::Streaming);
    Peer::beginStream(engine);
    engine.appendStreamText("half");
    Peer::setPendingChanges(engine, {PendingChange{}});

    SaveCounter counter(*rig.conversations);
    engine.loadConversation(*stored);
    EXPECT_EQ(counter.saves, 1);  // the conversation being left, not the opened one
    ASSERT_EQ(rig.conversations->conversations().size(), 2u);

    EXPECT_EQ(engine.transcript(), stored->messages);
    EXPECT_EQ(engine.currentConversationID(), stored->id);
    EXPECT_EQ(engine.currentConversationWorkspaceID(), rig.site.id);
    EXPECT_EQ(rememberedID(rig), stored->id.str());
    EXPECT_EQ(engine.state(), AgentState::Idle);
    EXPECT_TRUE(engine.pendingChanges().empty());

    ASSERT_EQ(engine.context().size(), 3u);
    EXPECT_EQ(engine.context()[0].role, "system");
    LLMMessage expectedUser;
    expectedUser.role = "user";
    expectedUser.content = "Look at this";
    LLMMessage expectedAssistant;
    expectedAssistant.role = "assistant";
    expectedAssistant.content = "Fixed it";
    expectedAssistant.reasoning = "The margin was wrong";
    EXPECT_EQ(engine.context()[1], expectedUser);
    EXPECT_EQ(engine.context()[2], expectedAssistant);

    ASSERT_TRUE(autosaveSettles(engine));  // opening is not a change to save
    EXPECT_EQ(counter.saves, 1);
}

TEST(AgentEnginePersistence, RestoreAtLaunch) {
    EngineRig rig;
    ConversationRef stored =
        rig.conversations->save({}, {message(ChatRole::User, "Yesterday")}, rig.site.id, {});
    // Any case parses.
    std::string lower = stored->id.str();
    for (char& c : lower) c = g_ascii_tolower(c);
    rig.preferences->setString(AgentEngine::kCurrentConversationKey, lower);

    rig.engine->restoreLastConversationIfNeeded();  // no store yet: nothing
    EXPECT_TRUE(rig.engine->transcript().empty());
    rig.engine->setConversationStore(rig.conversations);
    rig.engine->restoreLastConversationIfNeeded();
    EXPECT_EQ(rig.engine->transcript(), stored->messages);
    EXPECT_EQ(rig.engine->currentConversationID(), stored->id);

    EngineRig deleted;
    deleted.preferences->setString(AgentEngine::kCurrentConversationKey, Uuid::generate().str());
    deleted.engine->setConversationStore(deleted.conversations);
    deleted.engine->restoreLastConversationIfNeeded();
    EXPECT_TRUE(deleted.engine->transcript().empty());
    EXPECT_TRUE(rememberedID(deleted));  // the key stays

    EngineRig malformed;
    malformed.preferences->setString(AgentEngine::kCurrentConversationKey, "not-a-uuid");
    malformed.engine->setConversationStore(malformed.conversations);
    malformed.engine->restoreLastConversationIfNeeded();
    EXPECT_TRUE(malformed.engine->transcript().empty());
}

TEST(AgentEnginePersistence, ForgettingTheOpenConversationSavesANewOne) {
    EngineRig rig;
    AgentEngine& engine = *rig.engine;
    engine.setConversationStore(rig.conversations);
    engine.setTranscript({message(ChatRole::User, "One")});
    engine.persistConversation();
    Uuid first = *engine.currentConversationID();
    rig.conversations->remove(first);
    engine.setCurrentConversationID(std::nullopt);  // as the sheet does after deleting it
    EXPECT_EQ(rememberedID(rig), std::nullopt);

    engine.setTranscript({message(ChatRole::User, "One"), message(ChatRole::User, "Two")});
    engine.persistConversation();
    ASSERT_TRUE(engine.currentConversationID());
    EXPECT_NE(*engine.currentConversationID(), first);
    EXPECT_EQ(rig.conversations->conversations().size(), 1u);
}

TEST(AgentEnginePersistence, LifecycleSaveReplacesThePendingAutosave) {
    EngineRig rig;
    AgentEngine& engine = *rig.engine;
    engine.setConversationStore(rig.conversations);
    SaveCounter counter(*rig.conversations);
    engine.setTranscript({message(ChatRole::User, "Hide me")});
    engine.saveForLifecycle();  // the window is hidden during the delay
    EXPECT_EQ(counter.saves, 1);
    ASSERT_TRUE(autosaveSettles(engine));
    EXPECT_EQ(counter.saves, 1);

    engine.setTranscript({message(ChatRole::User, "Hide me"), message(ChatRole::User, "Quit")});
    engine.saveBeforeQuit();
    EXPECT_EQ(counter.saves, 2);
    ConversationStore reread(rig.dir / "conversations.json");  // on disk already
    ASSERT_EQ(reread.conversations().size(), 1u);
    EXPECT_EQ(reread.conversations()[0]->messages.size(), 2u);
}

}  // namespace
}  // namespace qv
