#pragma once

#include <sigc++/signal.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Controllers/Chat/AttachmentImport.h"
#include "Controllers/Chat/AttachmentTray.h"
#include "Controllers/Chat/ComposerDraft.h"
#include "Controllers/Chat/OutgoingMessage.h"
#include "Controllers/Chat/StagedReview.h"
#include "Controllers/Chat/StarterTasks.h"
#include "Controllers/Chat/StopOffer.h"
#include "Controllers/Shared/WindowHooks.h"
#include "Models/AgentState.h"
#include "Models/Attachment.h"
#include "Models/ChatMessage.h"
#include "Models/PendingChange.h"
#include "Models/SiteWorkspace.h"
#include "Models/ToolEvent.h"
#include "Platform/Core/Async.h"
#include "Platform/Core/Cancellable.h"
#include "Platform/Core/Task.h"
#include "Platform/Core/Uuid.h"

namespace qv {

class AgentEngine;
class Preferences;
class ReviewController;
class SettingsStore;

// The chat pane's one door to the engine: it republishes the engine's feed as the pane's
// properties and puts together the pieces the pane holds besides it, each its own class: the
// draft (ComposerDraft), the files (AttachmentTray), a message on its way into the engine
// (OutgoingMessage), the change under review (StagedReview) and the window's stop (StopOffer).
// A caller reads a piece through its accessor; what changes a piece goes through here when the
// pane must hear of it. Main thread only. Create it with create(): a send keeps it alive until the
// engine answers, and close() (when the pane goes away) makes every late result a no-op.
class ChatController : public std::enable_shared_from_this<ChatController> {
public:
    static constexpr std::chrono::milliseconds kDraftSaveDelay{500};

    enum class Property {
        Draft,
        Attachments,
        AttachmentError,
        // Whether Send or the paperclip can act: the engine's state, a send in flight, the draft.
        Sendability,
        ReviewingChange,
        // An "Approve All" of this pane is under way.
        ApprovingAll,
        // The engine's feed, republished as the engine reports it (equal values included).
        Transcript,
        // The answer or its reasoning streaming in.
        LiveAnswer,
        LiveToolEvents,
        PendingChanges,
        RunState,
        Error,
        // The active site, which the starter tasks are ranked for.
        ActiveSite,
    };

    struct Dependencies {
        std::shared_ptr<AgentEngine> engine;
        // The sites, for the starter tasks and the answers' provider; none leaves them out.
        std::shared_ptr<SettingsStore> settings;
        // Where the draft is kept between runs; none keeps it only in memory.
        std::shared_ptr<Preferences> preferences;
        // The window the pane is placed in, offered the stop while the pane shows a busy run.
        WindowHooks hooks;
    };

    struct Options {
        std::chrono::milliseconds draftSaveDelay = kDraftSaveDelay;
        // Runs between an attachment's type check and its open; tests change the file there.
        std::function<void(const std::string& path)> beforeAttachmentOpen = {};
    };

    // Takes the draft from the preferences and a prompt another view left in the engine.
    static std::shared_ptr<ChatController> create(Dependencies dependencies, Options options);
    static std::shared_ptr<ChatController> create(Dependencies dependencies);
    ~ChatController();
    ChatController(const ChatController&) = delete;
    ChatController& operator=(const ChatController&) = delete;

    sigc::signal<void(Property)>& signalChanged() { return changed_; }
    // A finished import asks for the cursor in the message field.
    sigc::signal<void()>& signalFocusComposer() { return focusComposer_; }

    // What the transcript shows, read from the engine on each call.
    const std::vector<ChatMessage>& transcript() const;
    const std::string& liveAnswer() const;
    const std::string& liveReasoning() const;
    const std::vector<ToolEvent>& liveToolEvents() const;
    const std::vector<PendingChange>& pendingChanges() const;
    AgentState state() const;
    const std::optional<std::string>& lastError() const;
    // What the error offers beside its dismissal: only an action that can get past it.
    enum class ErrorAction { None, Retry, OpenSites };
    ErrorAction errorAction() const;
    // The provider the answers come from, for their avatars; none without settings.
    std::optional<std::string> providerID() const;

    const ComposerDraft& draft() const { return draft_; }
    // The message field's text; written to the preferences shortly after the last change.
    void setDraft(std::string draft);
    const AttachmentTray& tray() const { return *tray_; }
    // The message handed to the engine whose acceptance has not come back yet.
    const OutgoingMessage& outgoing() const { return outgoing_; }

    bool busy() const;
    bool canSend() const;
    bool canAttach() const;

    // Sends the draft (or the request to review the files) with the files, and empties the
    // composer. Should the engine refuse it, the text and files come back unless the user has
    // typed or attached anew, and a retry sends that text.
    void sendIfPossible();
    void retryLastPrompt();
    // Shows the sites screen, where a site is added or chosen; the error has served.
    void openSites();
    void dismissError();
    void stop();
    // Whether the pane is on screen. While it is and the run is busy, the window's stop command
    // stops the run; once it leaves, a draft change still waiting for its delay is written.
    void setShown(bool shown);

    // Reads the files in order, appending each as it is read; the first refusal stops.
    void importAttachments(std::vector<std::string> paths);
    // The file picker itself failed.
    void importFailed(std::string description);
    void removeAttachment(const Uuid& id);

    // Puts a starter task's prompt, worded for the active site, into the message field.
    void applyStarterTask(const AgentTemplate& task);
    std::optional<SiteWorkspace> activeSite() const;

    // The change whose review sheet is open. Callers may set it: its every change is published
    // as ReviewingChange, and once the pane is closed it opens nothing.
    StagedReview& review() { return review_; }
    // The controller of the review sheet for `change`.
    std::shared_ptr<ReviewController> reviewFor(const PendingChange& change) const;

    // Commits every staged change; a second request while this one lasts is ignored.
    void approveAll();
    bool approvingAll() const { return approvingAll_; }

    // The pane is gone: stop following the engine, stop reading files, keep nothing pending.
    void close();

private:
    ChatController(Dependencies dependencies, Options options);
    void start();
    // Relays the engine's changes; defined in the .cpp so that the views including this header
    // never see the engine's.
    struct EngineFeed;
    void takePrefilledPrompt();
    void sendOutcome(bool accepted);
    Task<void> runApproveAll();
    void offerStop();
    void changed(Property property) { changed_.emit(property); }

    std::shared_ptr<AgentEngine> engine_;
    std::shared_ptr<SettingsStore> settings_;
    WindowHooks hooks_;
    bool shown_ = false;
    sigc::signal<void(Property)> changed_;
    sigc::signal<void()> focusComposer_;
    sigc::connection engineChanged_;
    sigc::connection settingsChanged_;

    ComposerDraft draft_;
    std::shared_ptr<AttachmentTray> tray_;
    OutgoingMessage outgoing_;
    StagedReview review_;
    StopOffer stopOffer_;
    bool approvingAll_ = false;
    bool closed_ = false;
};

}  // namespace qv
