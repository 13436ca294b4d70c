/*
 * Backs the list of saved conversations by joining the store's rows, the engine's current
 * conversation and a rename in progress. Changes in the store or the engine come in through two
 * connections and go out as Property signals, on which a view reads rows() or isOpen() again. The
 * id the engine holds decides whether a rename goes through the engine or straight to the store.
 */
#include "Controllers/Chat/ConversationsController.h"

#include "Controllers/History/CommitDates.h"
#include "Engine/AgentEngine.h"
#include "Platform/Core/Date.h"
#include "Services/Conversations/ConversationStore.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Settings/SettingsStoreOperations.h"

namespace qv {

namespace {

// The time without seconds, on the locale's own clock.
std::string shortTime(Date date) {
    // A locale without AM/PM markers formats %p as empty, which selects the 24-hour form: 18:07
    // instead of 6:07 PM.
    const bool twelveHour = !formatLocal(date, "%p").empty();
    return formatLocal(date, twelveHour ? "%-l:%M %p" : "%H:%M");
}

}  // namespace

ConversationsController::ConversationsController(Dependencies dependencies)
    : engine_(std::move(dependencies.engine)),
      settings_(std::move(dependencies.settings)),
      store_(std::move(dependencies.conversations)) {
    if (store_) {
        storeChanged_ = store_->signalChanged().connect([this] { changed_.emit(Property::Rows); });
    }
    engineChanged_ = engine_->signalChanged().connect([this](AgentEngine::Property property) {
        if (property == AgentEngine::Property::CurrentConversationID) {
            changed_.emit(Property::Current);
        }
    });
}

ConversationsController::~ConversationsController() {
    // Both handlers capture this, while the engine and the store are shared and may outlive the
    // controller.
    storeChanged_.disconnect();
    engineChanged_.disconnect();
}

void ConversationsController::setShowAll(bool showAll) {
    if (showAll == showAll_) return;
    showAll_ = showAll;
    changed_.emit(Property::Rows);
}

std::vector<ConversationRef> ConversationsController::rows() const {
    if (!store_) return {};
    if (showAll_) return store_->conversations();
    // Stays empty without settings or an active site, and list() then gets no site rather than
    // every site.
    std::optional<Uuid> site;
    if (settings_) {
        if (std::optional<SiteWorkspace> active =
                settings_store_operations::activeWorkspace(*settings_)) {
            site = active->id;
        }
    }
    return store_->list(site);
}

bool ConversationsController::isOpen(const Uuid& id) const {
    return engine_->currentConversationID() == id;
}

void ConversationsController::startRename(const SavedConversation& conversation) {
    renamingID_ = conversation.id;
    renameText_ = conversation.title;
    changed_.emit(Property::Rename);
}

void ConversationsController::setRenameText(std::string text) { renameText_ = std::move(text); }

void ConversationsController::commitRename(const Uuid& id) {
    // Copied before the rename state is cleared, and cleared before the save, so a listener the
    // save sets off already finds no row being renamed.
    const std::string text = renameText_;
    renamingID_.reset();
    renameText_.clear();
    if (isOpen(id)) {
        engine_->persistConversation(text);
    } else if (store_) {
        store_->rename(id, text);
    }
    changed_.emit(Property::Rename);
}

void ConversationsController::open(const Uuid& id) {
    if (!store_) return;
    ConversationRef conversation = store_->conversation(id);
    // An id the store no longer holds loads nothing and emits no finish, so the sheet is not told
    // to close.
    if (!conversation) return;
    engine_->loadConversation(*conversation);
    finished_.emit();
}

void ConversationsController::remove(const Uuid& id) {
    // Asked before the removal, so the answer cannot depend on what the store's listeners do
    // meanwhile.
    const bool wasOpen = isOpen(id);
    if (store_) store_->remove(id);
    if (wasOpen) engine_->setCurrentConversationID(std::nullopt);
}

std::string ConversationsController::subtitle(const SavedConversation& conversation) {
    return std::to_string(conversation.messages.size()) + " messages \u00B7 " +
           commit_dates::abbreviatedDate(conversation.updatedAt) + ", " +
           shortTime(conversation.updatedAt);
}

}  // namespace qv
