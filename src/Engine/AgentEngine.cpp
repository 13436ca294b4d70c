/*
 * Holds the state of one conversation: the transcript on screen, the message list for the model,
 * the live stream texts, pending changes and cost. Setters store a value and then announce the
 * property through changed. Streamed text goes into buffers first and reaches the published texts
 * at a limited rate, until endStream publishes the rest. Ending a run turns what was streamed into
 * a transcript message and saves it; switching conversations does that first and only then resets
 * the state. The model's list is shared with its readers and is copied before a change if someone
 * else holds it.
 */
#include "Engine/AgentEngine.h"

#include <glib.h>

#include <utility>

#include "Engine/SessionCost.h"
#include "Engine/SystemPrompt.h"
#include "Engine/ToolCatalog.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/Preferences.h"
#include "Platform/Core/Text.h"
#include "Services/Conversations/ConversationStore.h"
#include "Services/Inspection/BrowserController.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Settings/SettingsStoreOperations.h"

namespace qv {

// Gives write access to the model's message list. Changes to a list that may be shared must go
// through here, so that another holder never sees its list change underneath it.
std::vector<LLMMessage>& AgentEngine::changeContext() {
    // Only this thread makes new holders, so a count of one cannot grow behind its back.
    if (context_.use_count() > 1) {
        // The other holders keep the old vector as it was; from here on the engine owns a separate
        // copy.
        context_ = std::make_shared<std::vector<LLMMessage>>(*context_);
    }
    // The reference is good only until the list is replaced, by a later call that has to copy or
    // by resetConversation.
    return *context_;
}

// The settings must not be null, since building the system message dereferences them. The members
// are set before the body runs, so systemMessage can already use them.
AgentEngine::AgentEngine(std::shared_ptr<SettingsStore> settings,
                         std::shared_ptr<BrowserController> browserController,
                         std::shared_ptr<Preferences> preferences, Options options)
    : settings_(std::move(settings)),
      browserController_(std::move(browserController)),
      preferences_(std::move(preferences)),
      options_(std::move(options)) {
    // The settings store has loaded its file by now, so the prompt names the active site.
    context_->push_back(systemMessage());
}

// Same as above with default options, which leave the clock to GLib unless Options itself sets
// one.
AgentEngine::AgentEngine(std::shared_ptr<SettingsStore> settings,
                         std::shared_ptr<BrowserController> browserController,
                         std::shared_ptr<Preferences> preferences)
    : AgentEngine(std::move(settings), std::move(browserController), std::move(preferences),
                  Options{}) {}

AgentEngine::~AgentEngine() = default;

// ---- Published state -------------------------------------------------------------------------

void AgentEngine::setTranscript(std::vector<ChatMessage> messages) {
    // The value is stored before the autosave and the announcement, so whoever reacts to the
    // change reads the new transcript. The other setters keep the same order.
    transcript_ = std::move(messages);
    scheduleAutosave();
    changed(Property::Transcript);
}

void AgentEngine::appendToTranscript(ChatMessage message) {
    // In place: a copy of the whole transcript per message costs as much as the conversation.
    transcript_.push_back(std::move(message));
    scheduleAutosave();
    changed(Property::Transcript);
}

void AgentEngine::setPendingChanges(std::vector<PendingChange> changes) {
    // Must come before the clean-up below, which compares the recorded sites with the new list. If
    // changes A and B are replaced by B alone, the site of A is dropped and that of B stays.
    pendingChanges_ = std::move(changes);
    // Forget the sites of changes that are gone.
    std::erase_if(changeSites_, [this](const auto& entry) {
        for (const PendingChange& change : pendingChanges_) {
            if (change.id == entry.first) {
                return false;
            }
        }
        return true;
    });
    // Announced last, so that siteOfChange already agrees with the new list.
    changed(Property::PendingChanges);
}

void AgentEngine::setLiveToolEvents(std::vector<ToolEvent> events) {
    liveToolEvents_ = std::move(events);
    changed(Property::LiveToolEvents);
}

void AgentEngine::setState(AgentState state) {
    state_ = state;
    changed(Property::State);
}

void AgentEngine::setLastError(std::optional<std::string> error, ErrorKind kind) {
    // Without an error the kind falls back to Other whatever was passed, so a kind never outlives
    // its message.
    lastErrorKind_ = error ? kind : ErrorKind::Other;
    lastError_ = std::move(error);
    changed(Property::LastError);
}

void AgentEngine::clearLastError() { setLastError(std::nullopt); }

void AgentEngine::setLastCommitNote(std::optional<std::string> note) {
    lastCommitNote_ = std::move(note);
    changed(Property::LastCommitNote);
}

void AgentEngine::setSessionCostUSD(double cost) {
    // Replaces the total; accumulateCost does the adding.
    sessionCostUSD_ = cost;
    changed(Property::SessionCostUSD);
}

void AgentEngine::setPrefilledPrompt(std::optional<std::string> prompt) {
    prefilledPrompt_ = std::move(prompt);
    changed(Property::PrefilledPrompt);
}

void AgentEngine::setLiveAssistantText(std::string text) {
    liveAssistantText_ = std::move(text);
    changed(Property::LiveAssistantText);
}

void AgentEngine::setLiveReasoningText(std::string text) {
    liveReasoningText_ = std::move(text);
    changed(Property::LiveReasoningText);
}

// Returns a copy of the site recorded for a change, or nothing if none is recorded. Entries vanish
// together with their pending change, so a caller that needs the site later has to fetch it first.
std::optional<SiteWorkspace> AgentEngine::siteOfChange(const Uuid& changeID) const {
    auto it = changeSites_.find(changeID);
    if (it == changeSites_.end()) {
        return std::nullopt;
    }
    return it->second;
}

// ---- Site, prompt, GitHub --------------------------------------------------------------------

std::optional<SiteWorkspace> AgentEngine::activeWorkspace() const {
    return settings_store_operations::activeWorkspace(*settings_);
}

// A missing and an empty token are treated alike: there is no client, so callers have a single
// case to handle.
std::optional<GitHubClient> AgentEngine::clientFor(std::optional<std::string> token) const {
    if (!token || token->empty()) {
        return std::nullopt;
    }
    return GitHubClient(std::move(*token), options_.gitHubBaseURL, options_.http);
}

// This is not a coroutine itself, so the active site is read at the moment of the call. Switching
// sites while the token is being resolved does not change which site the client is for.
Task<std::optional<GitHubClient>> AgentEngine::gitHubAsync() {
    return gitHubFor(activeWorkspace());
}

Task<std::optional<GitHubClient>> AgentEngine::gitHubFor(std::optional<SiteWorkspace> site) {
    // Keeps the engine alive while the coroutine is suspended, because clientFor reads the options
    // afterwards. The engine must therefore be owned by a shared_ptr.
    std::shared_ptr<AgentEngine> self = shared_from_this();
    Task<std::optional<std::string>> resolve =
        settings_store_operations::resolvedGitHubTokenAsync(settings_, std::move(site));
    std::optional<std::string> token = co_await resolve;
    co_return clientFor(std::move(token));
}

std::string AgentEngine::systemPrompt() const {
    std::optional<SiteWorkspace> site = activeWorkspace();
    // The pointer refers to the local copy of the site and is valid only during this call; null
    // means that no site is active.
    return SystemPrompt::build(site ? &*site : nullptr);
}

// The text is fixed when the message is built, so a later change of site shows only in a newly
// built message.
LLMMessage AgentEngine::systemMessage() const {
    LLMMessage message;
    message.role = "system";
    message.content = systemPrompt();
    return message;
}

// ---- Live streams ----------------------------------------------------------------------------

std::int64_t AgentEngine::wallClockNow() const {
    // GLib counts in microseconds since the Unix epoch. A clock given in the options must use the
    // same unit, because differences are compared with the publish interval.
    return options_.wallClock ? options_.wallClock() : g_get_real_time();
}

// Expects the whole text so far and not just the new piece, since the buffer is replaced. Text
// that arrives within the interval waits in the buffer until a later call or endStream publishes
// it.
void AgentEngine::appendStreamText(std::string text) {
    streamBuffer_ = std::move(text);
    std::int64_t now = wallClockNow();
    // The wall clock may be set back; then nothing is published until it passes the stored
    // time again or the turn ends.
    if (streamLastPublish_ && now - *streamLastPublish_ <= kStreamPublishInterval.count()) {
        return;
    }
    streamLastPublish_ = now;
    setLiveAssistantText(streamBuffer_);
    // Only Thinking gives way to Streaming; any other state is left as it is.
    if (state_ == AgentState::Thinking) {
        setState(AgentState::Streaming);
    }
}

// Works like appendStreamText but has its own time stamp, so frequent reasoning does not hold back
// the answer or the reverse.
void AgentEngine::appendStreamReasoning(std::string text) {
    reasoningBuffer_ = std::move(text);
    std::int64_t now = wallClockNow();
    if (reasoningLastPublish_ && now - *reasoningLastPublish_ <= kStreamPublishInterval.count()) {
        return;
    }
    reasoningLastPublish_ = now;
    setLiveReasoningText(reasoningBuffer_);
    // Late reasoning must not revive a finished or idle engine, nor pull the state back once
    // answer text has been published.
    if (state_ != AgentState::Idle && state_ != AgentState::Done &&
        state_ != AgentState::Streaming && liveAssistantText_.empty()) {
        setState(AgentState::Thinking);
    }
}

void AgentEngine::beginStream() {
    streamBuffer_.clear();
    reasoningBuffer_.clear();
    // Without a stored time the first piece of each stream is published at once.
    streamLastPublish_.reset();
    reasoningLastPublish_.reset();
    setLiveAssistantText({});
    setLiveReasoningText({});
}

// Publishes what the interval held back, then empties the buffers. The live texts stay, because
// storedReasoning and finalizeInterruptedRun read them. A second call with no new text in between
// would publish empty texts.
void AgentEngine::endStream() {
    setLiveAssistantText(streamBuffer_);
    setLiveReasoningText(reasoningBuffer_);
    streamBuffer_.clear();
    reasoningBuffer_.clear();
}

void AgentEngine::clearLiveStreams() {
    setLiveAssistantText({});
    setLiveReasoningText({});
    streamBuffer_.clear();
    reasoningBuffer_.clear();
}

// Prefers the reasoning in the response and falls back to the streamed text. Text of nothing but
// white space counts as none in both places.
std::optional<std::string> AgentEngine::storedReasoning(const LLMResponse& response) const {
    if (response.reasoning) {
        std::string trimmed = text::trim(*response.reasoning);
        if (!trimmed.empty()) {
            return trimmed;
        }
    }
    std::string live = text::trim(liveReasoningText_);
    if (!live.empty()) {
        return live;
    }
    return std::nullopt;
}

// ---- Ending runs, new chats ------------------------------------------------------------------

void AgentEngine::cancelActiveTask() {
    if (activeTask_) {
        activeTask_->cancel();
        // Dropping the handle matters as well as cancelling: atRest takes a held task as a sign of
        // work.
        activeTask_.reset();
    }
}

void AgentEngine::interruptRuns(std::optional<std::string> notice) {
    ++interruptions_;
    cancelActiveTask();
    // A local owner, so the run still exists when its reply is written at the end, even if the
    // member has been reset by then.
    const std::shared_ptr<HeadlessRun> headless = headlessRun_;
    if (headless) headless->cancel.cancel();
    // Remembered to tell whether ending the run adds a message. With 5 messages before and 6
    // after, the last one is the reply; with 5 and 5, the last message belongs to an earlier turn
    // and must not be returned.
    const std::size_t before = transcript_.size();
    finalizeInterruptedRun(std::move(notice));
    if (headless) {
        std::string answer = transcript_.size() > before ? transcript_.back().text : std::string();
        // Also covers a new message without text, one that carries only tool events or reasoning.
        headless->reply = answer.empty() ? std::string("Stopped.") : std::move(answer);
    }
}

// Turns a run that was cut off into a transcript message. Outside the busy states there is nothing
// to convert, but the conversation is saved either way.
void AgentEngine::finalizeInterruptedRun(std::optional<std::string> notice) {
    const bool hasNotice = notice && !notice->empty();
    if (isBusy(state_)) {
        // Has to come before the live texts are read, or the part still held back in the buffers
        // would be lost.
        endStream();
        std::string answer = text::trim(liveAssistantText_);
        std::string reasoning = text::trim(liveReasoningText_);
        // Copied because the live list is cleared further down, while the message has to keep its
        // events.
        std::vector<ToolEvent> events = liveToolEvents_;

        auto assistant = [&events](std::string text) {
            ChatMessage message;
            message.role = ChatRole::Assistant;
            message.text = std::move(text);
            message.toolEvents = events;
            message.date = now();
            return message;
        };
        // With nothing streamed, the notice becomes the message, or an empty message preserves the
        // tool events. With neither, nothing is added. If there is partial text, the notice stays
        // out of it and appears only as the last error.
        if (answer.empty() && reasoning.empty()) {
            if (hasNotice) {
                appendToTranscript(assistant(*notice));
            } else if (!events.empty()) {
                appendToTranscript(assistant({}));
            }
        } else {
            ChatMessage message = assistant(std::move(answer));
            if (!reasoning.empty()) {
                message.reasoning = std::move(reasoning);
            }
            appendToTranscript(std::move(message));
        }
        // A plain stop is not reported as an error.
        if (hasNotice && *notice != "Stopped.") {
            setLastError(*notice);
        }
        setLiveToolEvents({});
        clearLiveStreams();
        // Changes that still wait for a decision outlive the run, so the state leads back to the
        // approval.
        setState(pendingChanges_.empty() ? AgentState::Done : AgentState::AwaitingApproval);
    }
    // The save follows right here, so a scheduled one is no longer needed.
    cancelAutosave();
    persistConversation();
}

void AgentEngine::newChat() {
    replaceConversation(nullptr);
    // Opening a saved conversation keeps the note; only a new chat forgets it.
    setLastCommitNote(std::nullopt);
}

void AgentEngine::replaceConversation(const SavedConversation* next) {
    // Read before the runs end: what they end with joins the conversation open now.
    const bool reopening = next && currentConversationID_ && *currentConversationID_ == next->id;
    // Runs while the old conversation is still open, so a partial answer is added to and saved
    // with that one and not the next.
    interruptRuns(std::nullopt);
    if (!next) {
        resetConversation({}, std::nullopt, std::nullopt);
    } else if (reopening) {
        // What the run just ended with was added and saved after the caller read its copy, so
        // the transcript on screen is the newer one.
        std::vector<ChatMessage> current = transcript_;
        // The transcript is passed as a copy, since resetConversation overwrites the member; id
        // and workspace still come from the saved conversation.
        resetConversation(std::move(current), next->id, next->workspaceID);
    } else {
        resetConversation(next->messages, next->id, next->workspaceID);
    }
}

// Replaces everything that belongs to a conversation. Running work must have been ended before, as
// replaceConversation does, because nothing is cancelled here but the autosave.
void AgentEngine::resetConversation(std::vector<ChatMessage> messages, std::optional<Uuid> id,
                                    std::optional<Uuid> workspaceID) {
    ++conversationGeneration_;
    cancelAutosave();
    // setTranscript schedules an autosave, but loading is not an edit; the flag stays up until
    // transcript, id and workspace agree again.
    autosaveSuspended_ = true;
    setTranscript(std::move(messages));
    setCurrentConversationID(std::move(id));
    currentConversationWorkspaceID_ = std::move(workspaceID);
    autosaveSuspended_ = false;
    // Read after the transcript is in place, so the loaded state counts as already saved.
    persistedRevision_ = transcriptRevision_;
    // This also empties the recorded sites, since no change is left to match them.
    setPendingChanges({});
    // A run between its staging and its commit is not busy, so its end may have left its tool
    // events: they are not the next conversation's.
    setLiveToolEvents({});
    setState(AgentState::Idle);
    setLastError(std::nullopt);
    clearLiveStreams();
    // A fresh list: a provider of the conversation left behind keeps the one it was given.
    context_ = std::make_shared<std::vector<LLMMessage>>(std::vector<LLMMessage>{systemMessage()});
    waitingTurns_.clear();
    // Attachments, images, tool calls and tool results of a saved conversation do not reach the
    // model again: only the texts (and the assistant's reasoning) do.
    for (const ChatMessage& message : transcript_) {
        switch (message.role) {
            case ChatRole::User: {
                LLMMessage user;
                user.role = "user";
                user.content = message.text;
                // Pushed directly, without changeContext: the list was made a few lines above and
                // has no other holder yet.
                context_->push_back(std::move(user));
                break;
            }
            case ChatRole::Assistant: {
                LLMMessage assistant;
                assistant.role = "assistant";
                assistant.content = message.text;
                assistant.reasoning = message.reasoning;
                context_->push_back(std::move(assistant));
                break;
            }
            // Left out of the model's list, which already starts with a fresh system message.
            // Saved messages in the order System, User, Tool, Assistant give system, user,
            // assistant.
            case ChatRole::System:
            case ChatRole::Tool:
                break;
        }
    }
}

// True only when no run is starting, active or committing and no change awaits a decision. The
// state alone is not enough: a run between staging and commit is not busy, yet it is not at rest.
bool AgentEngine::atRest() const {
    return runsStarting_ == 0 && !activeTask_ && !headlessRun_ && !runGate_->busy() &&
           committing_.empty() && pendingChanges_.empty() && !isBusy(state_);
}

// ---- Cost ------------------------------------------------------------------------------------

void AgentEngine::accumulateCost(const std::optional<TokenUsage>& usage,
                                 std::string_view providerID) {
    // A response without usage figures leaves the total as it is and announces nothing.
    if (!usage) {
        return;
    }
    // Adds to the running total: a session at 0.02 and a response costing 0.01 give 0.03. The
    // provider is passed along because the price depends on it.
    setSessionCostUSD(sessionCostUSD_ +
                      SessionCost::cost(usage->promptTokens, usage->completionTokens, providerID));
}

// ---- Tools -----------------------------------------------------------------------------------

std::vector<ToolSpec> AgentEngine::toolSpecs() { return ToolCatalog::specs(); }

std::string AgentEngine::summary(const LLMToolCall& call) {
    return ToolCatalog::summary(call.name, call.argumentsJSON);
}

}  // namespace qv
