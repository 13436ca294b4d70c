#pragma once

#include <sigc++/signal.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Engine/RunGate.h"
#include "Engine/ToolResult.h"
#include "Models/AgentState.h"
#include "Models/Attachment.h"
#include "Models/ChatMessage.h"
#include "Models/HeadlessResult.h"
#include "Models/PendingChange.h"
#include "Models/SavedConversation.h"
#include "Models/SiteWorkspace.h"
#include "Models/ToolEvent.h"
#include "Platform/Core/Async.h"
#include "Platform/Core/Cancellable.h"
#include "Platform/Core/Http.h"
#include "Platform/Core/Task.h"
#include "Platform/Core/Uuid.h"
#include "Providers/LLMMessage.h"
#include "Providers/LLMProvider.h"
#include "Providers/LLMResponse.h"
#include "Providers/LLMToolCall.h"
#include "Providers/ProviderRegistry.h"
#include "Providers/TokenUsage.h"
#include "Providers/ToolSpec.h"
#include "Services/GitHub/GitHubClient.h"
#include "Services/GitHub/GitHubError.h"

namespace qv {

class BrowserController;
class ConversationStore;
class Preferences;
class SettingsStore;

// The one long-lived holder of the agent conversation: the transcript the user sees, the model
// context the provider receives, the staged changes, the run state and the text streaming in.
// Main thread only. Create it with std::make_shared: its coroutines keep it alive while they wait,
// and its timers hold it weakly.
class AgentEngine : public std::enable_shared_from_this<AgentEngine> {
public:
    enum class Property {
        Transcript,
        PendingChanges,
        LiveToolEvents,
        State,
        LastError,
        SessionCostUSD,
        LastCommitNote,
        PrefilledPrompt,
        LiveAssistantText,
        LiveReasoningText,
        CurrentConversationID,
    };

    static constexpr const char* kCurrentConversationKey = "agent.currentConversationID";
    // Streamed text is republished only when strictly more than this has passed since the last
    // publication, so the views see at most about thirty updates a second per stream.
    static constexpr std::chrono::microseconds kStreamPublishInterval{33'000};
    static constexpr std::chrono::milliseconds kAutosaveDelay{500};

    // What the published error is about, so that a view offers only an action that can help.
    enum class ErrorKind {
        // A second try may get past it (a key or token added meanwhile, a server back up).
        Other,
        // No site is active: sending again cannot help until one is added or chosen.
        NoSite,
    };

    struct Options {
        // The GitHub REST API the engine's clients talk to (tests point it at a loopback fake).
        std::string gitHubBaseURL = std::string(GitHubClient::kProductionBaseURL);
        std::shared_ptr<HttpClient> http;
        std::chrono::milliseconds autosaveDelay = kAutosaveDelay;
        // Wall-clock time in microseconds since the epoch; the stream throttle reads it.
        std::function<std::int64_t()> wallClock;
    };

    AgentEngine(std::shared_ptr<SettingsStore> settings,
                std::shared_ptr<BrowserController> browserController,
                std::shared_ptr<Preferences> preferences, Options options);
    AgentEngine(std::shared_ptr<SettingsStore> settings,
                std::shared_ptr<BrowserController> browserController,
                std::shared_ptr<Preferences> preferences);
    AgentEngine(const AgentEngine&) = delete;
    AgentEngine& operator=(const AgentEngine&) = delete;
    ~AgentEngine();

    // Emitted after every assignment of a published property, equal values included.
    sigc::signal<void(Property)>& signalChanged() { return changed_; }

    // ---- Published state --------------------------------------------------------------------

    const std::vector<ChatMessage>& transcript() const { return transcript_; }
    // Every assignment schedules an autosave.
    void setTranscript(std::vector<ChatMessage> messages);
    const std::vector<PendingChange>& pendingChanges() const { return pendingChanges_; }
    const std::vector<ToolEvent>& liveToolEvents() const { return liveToolEvents_; }
    AgentState state() const { return state_; }
    const std::optional<std::string>& lastError() const { return lastError_; }
    ErrorKind lastErrorKind() const { return lastErrorKind_; }
    // For the views: the error has been seen or dismissed.
    void clearLastError();
    double sessionCostUSD() const { return sessionCostUSD_; }
    const std::optional<std::string>& lastCommitNote() const { return lastCommitNote_; }
    // Left by a view for the chat composer; the engine never reads or clears it.
    const std::optional<std::string>& prefilledPrompt() const { return prefilledPrompt_; }
    void setPrefilledPrompt(std::optional<std::string> prompt);
    const std::string& liveAssistantText() const { return liveAssistantText_; }
    const std::string& liveReasoningText() const { return liveReasoningText_; }
    const std::optional<Uuid>& currentConversationID() const { return currentConversationID_; }
    // Every assignment is remembered under kCurrentConversationKey (removed for none).
    void setCurrentConversationID(std::optional<Uuid> id);
    const std::optional<Uuid>& currentConversationWorkspaceID() const {
        return currentConversationWorkspaceID_;
    }

    // The model context: always one system message first.
    const std::vector<LLMMessage>& context() const { return *context_; }

    // ---- Conversation ----------------------------------------------------------------------

    // Starts an empty conversation; the one being left is finalized and saved when changed.
    void newChat();

    // Given by the application after creation; assigning it saves at once.
    void setConversationStore(std::shared_ptr<ConversationStore> store);
    const std::shared_ptr<ConversationStore>& conversationStore() const {
        return conversationStore_;
    }

    // Writes the transcript when it changed since the last save, or always when a title is
    // given. Nothing for an empty transcript or without a store.
    std::shared_ptr<const SavedConversation> persistConversation(
        std::optional<std::string> title = std::nullopt);
    // Makes a saved conversation the open one; the model context gets only its texts.
    void loadConversation(const SavedConversation& conversation);
    // Reopens the conversation remembered in the preferences, once, at launch.
    void restoreLastConversationIfNeeded();
    // For the window losing focus or being hidden: saves now when the transcript changed.
    void saveForLifecycle();
    // For quitting: the same, then waits until the store's file is on disk. Call it in the
    // shutdown handler itself, where queued main-loop work no longer runs.
    void saveBeforeQuit();

    // ---- Streaming (fed by the run loop with the whole text received so far) ----------------

    void appendStreamText(std::string text);
    void appendStreamReasoning(std::string text);

    // ---- Tools -----------------------------------------------------------------------------

    static std::vector<ToolSpec> toolSpecs();
    static std::string summary(const LLMToolCall& call);

    // Runs one tool call against `workspace`. Never fails: every failure is a result with
    // `success` false. Stages a change (and moves to awaitingApproval) only for write_file.
    Task<ToolResult> execute(LLMToolCall call, SiteWorkspace workspace, bool vision,
                             Cancellable cancel = Cancellable());
    // Every file path of the repository down to folders of depth 3, subfolders first.
    Task<Result<std::vector<std::string>, GitHubError>> flattenTree(
        GitHubClient gitHub, SiteWorkspace workspace, std::string path, int depth,
        Cancellable cancel = Cancellable());

    // The site each staged change was made for, by change id; approval commits there.
    std::optional<SiteWorkspace> siteOfChange(const Uuid& changeID) const;

private:
    friend class AgentEngineTestPeer;

    void changed(Property property) { changed_.emit(property); }
    // The context to append to; a provider still holding it keeps the messages it was given.
    std::vector<LLMMessage>& changeContext();
    // The context as it is now, for a provider, without a copy.
    LLMContext sharedContext() const {
        return LLMContext(std::shared_ptr<const std::vector<LLMMessage>>(context_));
    }
    void setPendingChanges(std::vector<PendingChange> changes);
    void setLiveToolEvents(std::vector<ToolEvent> events);
    void setState(AgentState state);
    void setLastError(std::optional<std::string> error, ErrorKind kind = ErrorKind::Other);
    void setLastCommitNote(std::optional<std::string> note);
    void setSessionCostUSD(double cost);
    void setLiveAssistantText(std::string text);
    void setLiveReasoningText(std::string text);
    void appendToTranscript(ChatMessage message);

    std::optional<SiteWorkspace> activeWorkspace() const;
    // A client for the active site's token, or none when it has no non-empty token. Read anew
    // at every use, off the main loop.
    Task<std::optional<GitHubClient>> gitHubAsync();
    std::optional<GitHubClient> clientFor(std::optional<std::string> token) const;
    std::string systemPrompt() const;
    LLMMessage systemMessage() const;
    std::int64_t wallClockNow() const;

    void beginStream();
    void endStream();
    void clearLiveStreams();
    std::optional<std::string> storedReasoning(const LLMResponse& response) const;
    void finalizeInterruptedRun(std::optional<std::string> notice);
    // Ends every run, then opens `next` (nullptr: an empty conversation) in its place.
    void replaceConversation(const SavedConversation* next);
    // Replaces the open conversation wholesale, the model context rebuilt from `messages`: every
    // piece of run state goes with it, and work of the conversation left publishes nothing
    // here. Ends no run; callers end them first or know none.
    void resetConversation(std::vector<ChatMessage> messages, std::optional<Uuid> id,
                           std::optional<Uuid> workspaceID);
    // Nothing runs, waits for its turn, or is being checked before it starts.
    bool atRest() const;
    void cancelActiveTask();
    // Cancels whichever run is going, window or headless, and publishes its end once.
    void interruptRuns(std::optional<std::string> notice);
    void accumulateCost(const std::optional<TokenUsage>& usage, std::string_view providerID);

    void scheduleAutosave();
    void cancelAutosave();
    void rememberCurrentConversationID();

    Task<ToolResult> executePageTool(std::string name, std::string argumentsJSON, bool vision,
                                     Cancellable cancel);
    Task<ToolResult> executeRepositoryTool(std::string name, std::string argumentsJSON,
                                           GitHubClient gitHub, SiteWorkspace workspace,
                                           Cancellable cancel);
    Task<ToolResult> stageWrite(std::string path, std::string content, std::string message,
                                GitHubClient gitHub, SiteWorkspace workspace, Cancellable cancel);

    std::shared_ptr<SettingsStore> settings_;
    std::shared_ptr<BrowserController> browserController_;
    std::shared_ptr<Preferences> preferences_;
    Options options_;
    sigc::signal<void(Property)> changed_;

    std::vector<ChatMessage> transcript_;
    std::vector<PendingChange> pendingChanges_;
    std::vector<ToolEvent> liveToolEvents_;
    AgentState state_ = AgentState::Idle;
    std::optional<std::string> lastError_;
    ErrorKind lastErrorKind_ = ErrorKind::Other;
    double sessionCostUSD_ = 0;
    std::optional<std::string> lastCommitNote_;
    std::optional<std::string> prefilledPrompt_;
    std::string liveAssistantText_;
    std::string liveReasoningText_;
    std::string streamBuffer_;
    std::string reasoningBuffer_;
    // None stands for the distant past, so the first text of a turn is published at once.
    std::optional<std::int64_t> streamLastPublish_;
    std::optional<std::int64_t> reasoningLastPublish_;
    // Cancelling it stops the running agent run.
    std::optional<Cancellable> activeTask_;
    // The headless run in its run loop, if any. Stop and New chat end it like a window run; its
    // client then gets `reply`, what the run had answered when it was stopped.
    struct HeadlessRun {
        Cancellable cancel;
        std::optional<std::string> reply;
    };
    std::shared_ptr<HeadlessRun> headlessRun_;
    // Counts the conversations opened (New chat, a saved one): work that began in an earlier one
    // publishes nothing into the one open now.
    std::uint64_t conversationGeneration_ = 0;
    // Counts the times Stop, New chat or opening a conversation ended the runs; a bridge run that
    // was still waiting for its turn then ends too.
    std::uint64_t interruptions_ = 0;
    // Sends and bridge runs between their call and the moment their message joins the
    // transcript (or is refused): the history's late arrival must not replace what they are
    // about to write into.
    int runsStarting_ = 0;
    // The last version handed to a staged change; versions are never reused.
    std::uint64_t changeVersions_ = 0;
    std::shared_ptr<ConversationStore> conversationStore_;
    std::optional<Uuid> currentConversationID_;
    std::optional<Uuid> currentConversationWorkspaceID_;
    // Shared with the provider of a round in flight, which reads it on a worker; changed in
    // place only while nobody else holds it (changeContext).
    std::shared_ptr<std::vector<LLMMessage>> context_ = std::make_shared<std::vector<LLMMessage>>();
    // User messages in the transcript whose turn has not yet joined the context.
    std::vector<LLMMessage> waitingTurns_;
    TimeoutSource autosaveTask_;
    bool autosaveSuspended_ = false;
    std::int64_t transcriptRevision_ = 0;
    std::int64_t persistedRevision_ = -1;
    // A staged change commits to the site it was made for, not to whichever site is active later.
    std::unordered_map<Uuid, SiteWorkspace> changeSites_;

    // ==== Sending, runs, approval and headless runs =========================================
public:
    // Tool calls one run may execute; the next one requested stops the run.
    static constexpr std::int64_t kMaxToolOperations = 80;
    // How often one run may request the very same call (name and argument text).
    static constexpr std::int64_t kMaxRepeatedCalls = 4;
    // Replies with tool calls one run may act on before it is stopped.
    static constexpr std::int64_t kMaxToolRounds = 24;

    // What backends are built with. Without one the engine builds its own from the settings'
    // secret store and the environment.
    void setProviderContext(ProviderContext context);
    // Replaces the registry as the source of every run's backend (tests, embedders).
    using ProviderSource = std::function<Task<std::shared_ptr<LLMProvider>>()>;
    void setProviderSource(ProviderSource source);

    // Told once whether the message went into the transcript (true) or was refused (false),
    // possibly before send() returns.
    using SendOutcome = std::function<void(bool accepted)>;

    // Checks that the agent can work, records the message and starts a run in place of any
    // window run still going. Refusals are published through lastError(). The provider and
    // token checks read the secret store, so they finish on the main loop after this returns.
    void send(std::string text, std::vector<Attachment> attachments = {}, SendOutcome outcome = {});
    // Stops the busy run, from the window or the bridge, keeping what it produced with the
    // notice "Stopped."; a bridge run then answers its client with its stopped result.
    void cancelGeneration();

    // How a host redeploys after a commit ("Vercel will redeploy shortly.").
    static std::string deploymentNote(DeploymentType deployment);

    // Commits exactly the given version of a staged change to the site it was staged for. True
    // when the commit was made. False, with nothing sent or changed, for a change no longer
    // staged, already being committed, or replaced by a newer version since (said through
    // lastError()). During a window run the state stays the run's.
    Task<bool> approve(PendingChange change);
    // Approves every change staged when called, in order, each in the version it had then,
    // without stopping at a failure. True when every approval succeeded.
    Task<bool> approveAll();
    // Ignored for a change being committed; leaves a window run's state as it is.
    void discard(const PendingChange& change);

    // One prompt without the window: waits for any other run, runs the same loop, optionally
    // approves what was staged. Never fails; refusals and errors are inside the result.
    Task<HeadlessResult> runHeadless(std::string prompt, bool autoApprove);

private:
    friend class AgentEngineRunTestPeer;

    struct ApprovalTally {
        int committed = 0;
        bool allSucceeded = true;
    };
    // Holds a start in runsStarting_ until its message is in or refused.
    class StartingRun {
    public:
        explicit StartingRun(AgentEngine& engine) : engine_(&engine) { ++engine_->runsStarting_; }
        StartingRun(const StartingRun&) = delete;
        StartingRun& operator=(const StartingRun&) = delete;
        ~StartingRun() { release(); }
        void release() {
            if (engine_) --engine_->runsStarting_;
            engine_ = nullptr;
        }

    private:
        AgentEngine* engine_;
    };

    Task<std::shared_ptr<LLMProvider>> currentProvider();
    Task<std::optional<GitHubClient>> gitHubFor(std::optional<SiteWorkspace> site);
    Task<void> sendChecked(std::string message, std::vector<Attachment> attachments,
                           SendOutcome outcome);
    // Pure, so that it can run on a worker.
    static LLMMessage userTurn(const std::string& message,
                               const std::vector<Attachment>& attachments);
    struct TurnWithFiles {
        LLMMessage turn;
        std::vector<Attachment> attachments;
    };
    // Gives every tool call left without a result by a stopped run a "Not executed" result, so
    // the context stays one every backend accepts.
    void closeUnansweredToolCalls();
    // Moves the user turns waiting for the run gate into the context, in transcript order: a
    // run that takes its turn brings along every message shown before its own.
    void joinWaitingTurns();
    // A run's writes land only in the conversation it started in, and only until it is ended.
    struct RunScope {
        Cancellable cancel;
        std::uint64_t generation = 0;
    };
    bool owns(const RunScope& scope) const {
        return !scope.cancel.isCancelled() && scope.generation == conversationGeneration_;
    }
    Task<void> runLoop(std::shared_ptr<LLMProvider> provider, Cancellable cancel);
    Task<void> finishBudgetLimitedRun(std::shared_ptr<LLMProvider> provider, std::string model,
                                      std::vector<ToolEvent> toolEvents, std::string reason,
                                      Cancellable cancel);
    // Stream callbacks that publish into the live buffers until `cancel` fires.
    LLMStreamCallbacks streamCallbacks(Cancellable cancel, bool withActivity);
    // Stops before the next change once `run` is cancelled.
    Task<ApprovalTally> approveEach(std::optional<Cancellable> run = std::nullopt);
    void saveNow();
    void saveAfterModelTurn();

    std::optional<ProviderContext> providerContext_;
    ProviderSource providerSource_;
    // Changes whose commit is under way.
    std::unordered_set<Uuid> committing_;
    // Window and headless runs share one model context, so they take turns.
    std::shared_ptr<RunGate> runGate_ = RunGate::create();
};

}  // namespace qv
