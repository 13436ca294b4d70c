#pragma once

#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Models/SavedConversation.h"
#include "Platform/Core/Uuid.h"

namespace qv {

class AgentEngine;
class ConversationStore;
class SettingsStore;

// The saved-conversations sheet: which conversations it lists, renaming, opening and deleting.
// It follows the store live, so a conversation the engine saves while it is open shows up.
class ConversationsController {
public:
    enum class Property { Rows, Rename, Current };

    struct Dependencies {
        std::shared_ptr<AgentEngine> engine;
        // The active site, whose conversations the sheet lists unless "All sites" is on.
        std::shared_ptr<SettingsStore> settings;
        // The saved conversations; none lists nothing.
        std::shared_ptr<ConversationStore> conversations;
    };

    explicit ConversationsController(Dependencies dependencies);
    ~ConversationsController();
    ConversationsController(const ConversationsController&) = delete;
    ConversationsController& operator=(const ConversationsController&) = delete;

    sigc::signal<void(Property)>& signalChanged() { return changed_; }
    // A conversation was opened; the sheet closes.
    sigc::signal<void()>& signalFinished() { return finished_; }

    bool showAll() const { return showAll_; }
    void setShowAll(bool showAll);
    // Every conversation in the store's order with "All sites" on; otherwise those of the active
    // site (or of no site, without one), newest first.
    std::vector<ConversationRef> rows() const;
    bool isOpen(const Uuid& id) const;

    const std::optional<Uuid>& renamingID() const { return renamingID_; }
    const std::string& renameText() const { return renameText_; }
    // Starts renaming a row with its current title, leaving any other rename.
    void startRename(const SavedConversation& conversation);
    void setRenameText(std::string text);
    // The open conversation is saved under the title with its transcript; any other is renamed
    // in the store. Either way the row leaves rename mode.
    void commitRename(const Uuid& id);

    void open(const Uuid& id);
    // Removes it from the store; an open conversation stays on screen but is no longer the
    // current one, so its next save makes a new conversation.
    void remove(const Uuid& id);

    // "3 messages · Dec 13, 2026, 6:07 PM" (always "messages").
    static std::string subtitle(const SavedConversation& conversation);

private:
    std::shared_ptr<AgentEngine> engine_;
    std::shared_ptr<SettingsStore> settings_;
    std::shared_ptr<ConversationStore> store_;
    sigc::signal<void(Property)> changed_;
    sigc::signal<void()> finished_;
    sigc::connection storeChanged_;
    sigc::connection engineChanged_;
    bool showAll_ = false;
    std::optional<Uuid> renamingID_;
    std::string renameText_;
};

}  // namespace qv
