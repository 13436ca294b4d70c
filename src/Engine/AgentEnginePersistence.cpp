#include <utility>

#include "Engine/AgentEngine.h"
#include "Platform/Core/Preferences.h"
#include "Services/Conversations/ConversationStore.h"
#include "Services/Settings/SettingsStore.h"

namespace qv {

void AgentEngine::scheduleAutosave() {
    ++transcriptRevision_;
    if (autosaveSuspended_ || !conversationStore_ || transcript_.empty()) {
        return;
    }
    // A burst of changes leads to one save, a moment after its last change. The timer belongs to
    // the engine and dies with it; the weak reference covers a save that outlives a caller.
    std::weak_ptr<AgentEngine> weak = weak_from_this();
    autosaveTask_ = TimeoutSource(options_.autosaveDelay, [weak] {
        if (auto self = weak.lock()) {
            self->autosaveTask_ = TimeoutSource();
            self->persistConversation();
        }
    });
}

void AgentEngine::cancelAutosave() { autosaveTask_.cancel(); }

std::shared_ptr<const SavedConversation> AgentEngine::persistConversation(
    std::optional<std::string> title) {
    if (!conversationStore_ || transcript_.empty()) {
        return nullptr;
    }
    if (!title && transcriptRevision_ == persistedRevision_) {
        return nullptr;
    }
    persistedRevision_ = transcriptRevision_;
    if (!currentConversationID_) {
        setCurrentConversationID(Uuid::generate());
    }
    if (!currentConversationWorkspaceID_) {
        if (std::optional<SiteWorkspace> site = activeWorkspace()) {
            currentConversationWorkspaceID_ = site->id;
        }
    }
    // The revision counts as saved before the store writes; a failed write is the store's matter.
    ConversationRef saved = conversationStore_->save(
        std::move(title), transcript_, currentConversationWorkspaceID_, currentConversationID_);
    setCurrentConversationID(saved ? std::optional<Uuid>(saved->id) : currentConversationID_);
    return saved;
}

void AgentEngine::setConversationStore(std::shared_ptr<ConversationStore> store) {
    conversationStore_ = std::move(store);
    cancelAutosave();
    persistConversation();
}

void AgentEngine::setCurrentConversationID(std::optional<Uuid> id) {
    currentConversationID_ = std::move(id);
    rememberCurrentConversationID();
    changed(Property::CurrentConversationID);
}

void AgentEngine::rememberCurrentConversationID() {
    if (!preferences_) {
        return;
    }
    if (currentConversationID_) {
        preferences_->setString(kCurrentConversationKey, currentConversationID_->str());
    } else {
        preferences_->remove(kCurrentConversationKey);
    }
}

void AgentEngine::saveForLifecycle() {
    cancelAutosave();
    persistConversation();
}

void AgentEngine::saveBeforeQuit() {
    saveForLifecycle();
    if (conversationStore_) {
        conversationStore_->flush();
    }
}

void AgentEngine::loadConversation(const SavedConversation& conversation) {
    // Every run ends here as at New chat, the bridge's included: none may go on inside the
    // conversation opened now.
    replaceConversation(&conversation);
}

void AgentEngine::restoreLastConversationIfNeeded() {
    // The history may arrive after the first frame: a send or a bridge run begun by then owns
    // the empty conversation, and restoring is no reason to end or redirect it.
    if (!transcript_.empty() || currentConversationID_ || !conversationStore_ || !preferences_ ||
        !atRest()) {
        return;
    }
    std::optional<std::string> remembered = preferences_->string(kCurrentConversationKey);
    if (!remembered) {
        return;
    }
    std::optional<Uuid> id = Uuid::parse(*remembered);
    if (!id) {
        return;
    }
    // A key that names no saved conversation is left in place.
    ConversationRef conversation = conversationStore_->conversation(*id);
    if (!conversation) {
        return;
    }
    resetConversation(conversation->messages, conversation->id, conversation->workspaceID);
}

}  // namespace qv
