#pragma once

#include <sigc++/signal.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Controllers/Chat/AttachmentImport.h"
#include "Controllers/Chat/StarterTasks.h"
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

// What the chat pane holds besides the engine's own state: the composer's draft and files, the
// attachment error, a message on its way into the engine, and the change under review. Main
// thread only. Create it with create(): an import keeps it alive while it reads, and close()
// (when the pane goes away) makes every late result a no-op.
class ChatController : public std::enable_shared_from_this<ChatController> {
public:
    static constexpr const char* kDraftKey = "agent.composerDraft";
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

    const std::string& draft() const { return draft_; }
    // The message field's text; written to the preferences shortly after the last change.
    void setDraft(std::string draft);
    const std::vector<Attachment>& attachments() const { return attachments_; }
    const std::optional<std::string>& attachmentError() const { return attachmentError_; }

    // A message handed to the engine whose acceptance has not come back yet.
    bool sending() const { return sending_; }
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
    // stops the run.
    void setShown(bool shown);

    // Reads the files in order, appending each as it is read; the first refusal stops.
    void importAttachments(std::vector<std::string> paths);
    // The file picker itself failed.
    void importFailed(std::string description);
    bool importing() const { return importing_; }
    void removeAttachment(const Uuid& id);

    // Puts a starter task's prompt, worded for the active site, into the message field.
    void applyStarterTask(const AgentTemplate& task);
    std::optional<SiteWorkspace> activeSite() const;

    // The change whose review sheet is open. The first change staged into an empty list opens
    // its review by itself, on the next turn of the main loop.
    const std::optional<PendingChange>& reviewingChange() const { return reviewingChange_; }
    void setReviewingChange(std::optional<PendingChange> change);
    // The controller of the review sheet for `change`.
    std::shared_ptr<ReviewController> reviewFor(const PendingChange& change) const;

    // Commits every staged change; a second request while this one lasts is ignored.
    void approveAll();
    bool approvingAll() const { return approvingAll_; }

    // Writes a draft change still waiting for its delay.
    void flushDraft();
    // The pane is gone: stop following the engine, stop reading files, keep nothing pending.
    void close();
    bool closed() const { return closed_; }

private:
    ChatController(Dependencies dependencies, Options options);
    void start();
    // Relays the engine's changes; defined in the .cpp so that the views including this header
    // never see the engine's.
    struct EngineFeed;
    void takePrefilledPrompt();
    void sendOutcome(bool accepted);
    void saveDraft();
    Task<void> runImport(std::vector<std::string> paths, Cancellable cancel);
    Task<void> runApproveAll();
    void pendingChangesChanged();
    void offerStop();
    void changed(Property property) { changed_.emit(property); }

    std::shared_ptr<AgentEngine> engine_;
    std::shared_ptr<SettingsStore> settings_;
    std::shared_ptr<Preferences> preferences_;
    Options options_;
    WindowHooks hooks_;
    bool shown_ = false;
    bool offersStop_ = false;
    sigc::signal<void(Property)> changed_;
    sigc::signal<void()> focusComposer_;
    sigc::connection engineChanged_;
    sigc::connection settingsChanged_;

    std::string draft_;
    std::vector<Attachment> attachments_;
    std::optional<std::string> attachmentError_;
    std::optional<PendingChange> reviewingChange_;

    // What went out with the message in flight, to put back should the engine refuse it.
    struct InFlight {
        std::string draft;
        std::string text;
        std::vector<Attachment> attachments;
    };
    std::optional<InFlight> inFlight_;
    bool sending_ = false;
    // The text of the last refused message; what a retry sends until the error goes away.
    std::optional<std::string> refusedText_;

    std::size_t lastPendingCount_ = 0;
    TimeoutSource openReview_;
    bool approvingAll_ = false;

    bool importing_ = false;
    std::optional<Cancellable> importCancel_;
    TimeoutSource draftSave_;
    bool draftDirty_ = false;
    bool closed_ = false;
};

}  // namespace qv
