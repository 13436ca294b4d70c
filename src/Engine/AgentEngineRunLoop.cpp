/*
 * Carries one user turn to its end: it streams a model reply, runs the tool calls the reply asks
 * for, puts their results in the context and asks again, until a reply comes without calls, the
 * model fails, the run is stopped or a budget runs out. The caller holds the run gate's lease and
 * has joined the waiting turns to the context before the loop starts. Stops and conversation
 * changes can happen during an await, so ownership is checked again before shared state is
 * touched. A run that hits a budget gets one last request without tools, for a summary.
 */
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Engine/AgentEngine.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/Text.h"
#include "Services/Settings/SettingsStore.h"

namespace qv {

namespace {

// The reasons are spliced into the middle of sentences, after "Not executed: " and "because ", so
// they start in lower case and carry no full stop.
constexpr const char* kOperationBudgetReason = "the operation safety budget was reached";
constexpr const char* kRepetitionBudgetReason =
    "the model repeated the same operation without making progress";
constexpr const char* kRoundBudgetReason = "the extended tool-round safety budget was reached";
constexpr const char* kModelErrorPrefix = "I hit an error talking to the model: ";

ChatMessage assistantMessage(std::string text, std::vector<ToolEvent> events,
                             std::optional<std::string> reasoning) {
    ChatMessage message;
    message.role = ChatRole::Assistant;
    message.text = std::move(text);
    message.toolEvents = std::move(events);
    message.reasoning = std::move(reasoning);
    message.date = now();
    return message;
}

// The call's ID ties the result to its request; closeUnansweredToolCalls looks for the same ID to
// tell which calls are still open.
LLMMessage toolMessage(const LLMToolCall& call, std::string text) {
    LLMMessage message;
    message.role = "tool";
    message.content = std::move(text);
    message.toolCallID = call.id;
    message.name = call.name;
    return message;
}

// Takes its arguments by value so that the coroutine's own frame keeps the provider and callbacks
// alive while the stream is suspended.
Task<LLMResult> streamReply(std::shared_ptr<LLMProvider> provider, LLMContext messages,
                            std::vector<ToolSpec> tools, std::string model,
                            LLMStreamCallbacks callbacks, Cancellable cancel) {
    Task<LLMResult> stream = provider->stream(std::move(messages), std::move(tools),
                                              std::move(model), std::move(callbacks), cancel);
    LLMResult reply = co_await stream;
    co_return reply;
}

}  // namespace

// The callbacks hold the engine weakly: a stream that outlives it finds nothing to lock and does
// nothing, and a pending stream does not keep the engine alive. Without withActivity, onActivity
// is left unset for the caller to fill.
LLMStreamCallbacks AgentEngine::streamCallbacks(Cancellable cancel, bool withActivity) {
    // Callbacks of a run that was stopped must not publish over the end state the stop set.
    std::weak_ptr<AgentEngine> weak = weak_from_this();
    LLMStreamCallbacks callbacks;
    if (withActivity) {
        callbacks.onActivity = [weak, cancel](LLMStreamActivity activity) {
            std::shared_ptr<AgentEngine> engine = weak.lock();
            if (!engine || cancel.isCancelled() || activity != LLMStreamActivity::Reasoning) {
                return;
            }
            // Reasoning activity may only confirm Thinking or lift Idle to it; in another state,
            // such as RunningTool, it is ignored.
            if (engine->state_ == AgentState::Idle || engine->state_ == AgentState::Thinking) {
                engine->setState(AgentState::Thinking);
            }
        };
    }
    callbacks.onText = [weak, cancel](const std::string& text) {
        if (std::shared_ptr<AgentEngine> engine = weak.lock(); engine && !cancel.isCancelled()) {
            engine->appendStreamText(text);
        }
    };
    callbacks.onReasoning = [weak, cancel](const std::string& text) {
        if (std::shared_ptr<AgentEngine> engine = weak.lock(); engine && !cancel.isCancelled()) {
            engine->appendStreamReasoning(text);
        }
    };
    return callbacks;
}

void AgentEngine::cancelGeneration() {
    if (!isBusy(state_)) {
        return;
    }
    interruptRuns(std::string("Stopped."));
}

// Returns no value: the outcome is left in the state, the transcript and the last error.
// runHeadless builds its result from the last assistant message and lastError_, so each ending
// must leave those consistent.
Task<void> AgentEngine::runLoop(std::shared_ptr<LLMProvider> provider, Cancellable cancel) {
    std::shared_ptr<AgentEngine> self = shared_from_this();

    const RunScope scope{cancel, conversationGeneration_};
    // The site is read once, so every tool call of the run works on the workspace that was active
    // at its start, even if another is chosen meanwhile.
    std::optional<SiteWorkspace> site = activeWorkspace();
    if (!site) {
        co_return;
    }
    // The model is fixed for the whole run, the closing summary included; an empty setting means
    // the provider's default.
    const std::string model =
        settings_->model().empty() ? provider->defaultModel() : settings_->model();
    const bool vision = provider->capabilities(model).supportsVision;

    setLiveToolEvents({});
    // Gathers the tool events of all rounds; the message that closes the run carries them into the
    // transcript.
    std::vector<ToolEvent> runEvents;
    // Keyed by tool name and raw argument text, and kept across rounds: repeats count even when
    // other calls lie between them, while the same arguments spelled differently count as another
    // call.
    std::map<std::string, std::int64_t> callCounts;
    std::int64_t operations = 0;

    for (std::int64_t round = 0;; ++round) {
        if (!owns(scope)) {
            co_return;
        }
        setState(AgentState::Thinking);
        beginStream();

        Task<LLMResult> call = streamReply(provider, sharedContext(), toolSpecs(), model,
                                           streamCallbacks(cancel, true), cancel);
        LLMResult reply = co_await call;

        if (!owns(scope)) {
            // Whoever stopped the run has published its end; a reply that still arrived joins
            // nothing, so the context stays as the stop left it.
            co_return;
        }
        // The error text goes to the transcript but not to the context, so the model is not shown
        // it as an answer of its own. Partly streamed text is dropped.
        if (!reply) {
            std::string description = reply.error().message();
            clearLiveStreams();
            setState(AgentState::Failed);
            setLastError(description);
            appendToTranscript(assistantMessage(kModelErrorPrefix + description, {}, std::nullopt));
            saveAfterModelTurn();
            co_return;
        }

        endStream();
        accumulateCost(reply->usage, provider->id());
        std::optional<std::string> kept = storedReasoning(*reply);

        if (reply->toolCalls.empty()) {
            std::string finalText;
            // The live text is the second choice when the reply has no content, so
            // clearLiveStreams must not run before this point.
            if (reply->content) {
                finalText = *reply->content;
            } else if (!liveAssistantText_.empty()) {
                finalText = liveAssistantText_;
            } else {
                finalText = "Done.";
            }
            LLMMessage answer;
            answer.role = "assistant";
            answer.content = finalText;
            answer.reasoning = kept;
            answer.reasoningSignature = reply->reasoningSignature;
            answer.reasoningRedactedData = reply->reasoningRedactedData;
            changeContext().push_back(std::move(answer));
            appendToTranscript(assistantMessage(std::move(finalText), runEvents, kept));
            setLiveToolEvents({});
            clearLiveStreams();
            // Done even with changes pending: the reply itself says what awaits review.
            setState(AgentState::Done);
            saveAfterModelTurn();
            co_return;
        }

        // The closing message holds only the last reply's reasoning, so reasoning that comes with
        // tool calls gets a transcript message of its own, without events. Text beside tool calls
        // but without reasoning reaches only the context.
        if (kept) {
            appendToTranscript(assistantMessage(text::trim(reply->content.value_or("")), {}, kept));
            saveAfterModelTurn();
        }
        clearLiveStreams();
        // The loop keeps references into this local copy across awaits; the copy inside the
        // context may move when further messages are pushed.
        const std::vector<LLMToolCall> calls = reply->toolCalls;
        LLMMessage request;
        request.role = "assistant";
        request.content = reply->content;
        request.toolCalls = calls;
        request.reasoning = kept;
        request.reasoningSignature = reply->reasoningSignature;
        request.reasoningRedactedData = reply->reasoningRedactedData;
        changeContext().push_back(std::move(request));
        setState(AgentState::RunningTool);

        std::optional<std::string> stopReason;
        // Screenshots go after every tool result of the batch: a user message between results
        // would make the context one the backends refuse.
        std::vector<LLMMessage> imageMessages;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            const LLMToolCall& toolCall = calls[i];
            if (!stopReason) {
                std::int64_t& count = callCounts[toolCall.name + ":" + toolCall.argumentsJSON];
                count += 1;
                // operations covers the finished batches and i + 1 the calls of this one. With a
                // limit of 10 and 8 operations done, the first two calls run as the 9th and 10th,
                // and the third would be the 11th and sets the reason.
                if (operations + static_cast<std::int64_t>(i) + 1 > kMaxToolOperations) {
                    stopReason = kOperationBudgetReason;
                } else if (count > kMaxRepeatedCalls) {
                    stopReason = kRepetitionBudgetReason;
                }
            }
            // Once set, the reason holds for the rest of the batch: later calls are skipped too,
            // even if they alone would fit the budget.
            if (stopReason) {
                // Every call in the context needs a result, also the ones a budget skipped.
                changeContext().push_back(
                    toolMessage(toolCall, "Not executed: " + *stopReason + "."));
                continue;
            }

            ToolEvent event;
            event.name = toolCall.name;
            event.summary = summary(toolCall);
            event.status = ToolEvent::Status::Running;
            // Taken before the event is moved away; the ID finds the entry again once the tool has
            // finished.
            const Uuid eventID = event.id;
            runEvents.push_back(std::move(event));
            setLiveToolEvents(runEvents);

            Task<ToolResult> execution = execute(toolCall, *site, vision, cancel.child());
            ToolResult result = co_await execution;
            if (!owns(scope)) {
                // The stop has ended the run; the calls left are answered when the next turn
                // joins the context.
                co_return;
            }

            for (ToolEvent& runEvent : runEvents) {
                if (runEvent.id == eventID) {
                    runEvent.status =
                        result.success ? ToolEvent::Status::Success : ToolEvent::Status::Failure;
                    break;
                }
            }
            setLiveToolEvents(runEvents);
            // A failed tool does not end the run: its text goes back like any other result, and
            // the model decides what to do next.
            changeContext().push_back(toolMessage(toolCall, result.text));
            if (result.imageBase64 && result.imageMime) {
                LLMMessage image;
                image.role = "user";
                image.content = "(screenshot of the live page)";
                image.images =
                    std::vector<LLMImage>{LLMImage{*result.imageMime, *result.imageBase64}};
                imageMessages.push_back(std::move(image));
            }
        }
        // Comes before the budget check, so the closing summary request sees the screenshots as
        // well.
        for (LLMMessage& image : imageMessages) {
            changeContext().push_back(std::move(image));
        }
        // Leaves before the auto-commit below, so changes staged so far stay pending when this
        // budget ends the run.
        if (stopReason) {
            Task<void> finish =
                finishBudgetLimitedRun(provider, model, runEvents, *stopReason, cancel);
            co_await finish;
            co_return;
        }

        // Failed calls count too, since the whole batch is added.
        operations += static_cast<std::int64_t>(calls.size());
        if (settings_->autoCommit() && !pendingChanges_.empty()) {
            Task<ApprovalTally> approval = approveEach(cancel);
            co_await approval;
            if (!owns(scope)) {
                co_return;
            }
        }
        // round starts at 0: with a limit of 3, the run pauses after the batch of round 2, its
        // third. Auto-commit has already handled that batch's changes.
        if (round + 1 >= kMaxToolRounds) {
            Task<void> finish =
                finishBudgetLimitedRun(provider, model, runEvents, kRoundBudgetReason, cancel);
            co_await finish;
            co_return;
        }
    }
}

// Ends a run with a visible answer in every case but a stop: the model's summary if there is one,
// otherwise the fallback text. Tool calls in this reply are not looked at.
Task<void> AgentEngine::finishBudgetLimitedRun(std::shared_ptr<LLMProvider> provider,
                                               std::string model, std::vector<ToolEvent> toolEvents,
                                               std::string reason, Cancellable cancel) {
    std::shared_ptr<AgentEngine> self = shared_from_this();
    const RunScope scope{cancel, conversationGeneration_};

    // The instruction joins only this copy, so the order not to request tools does not linger in
    // the context for later turns.
    std::vector<LLMMessage> messages = context();
    LLMMessage instruction;
    instruction.role = "system";
    instruction.content = "Tool execution has paused because " + reason +
                          ". Do not request tools.\n"
                          "Briefly summarize what was completed, what remains, and whether any\n"
                          "files were changed. Be explicit if no changes were staged.";
    messages.push_back(std::move(instruction));

    setState(AgentState::Thinking);
    beginStream();

    const std::size_t staged = pendingChanges_.size();
    // Built before the request because it must be ready if the model fails or answers with
    // nothing. Three staged changes, for example, give "3 changes are staged for review".
    std::string fallback = "The run paused because " + reason + ". ";
    if (staged == 0) {
        fallback +=
            "No changes were staged. Send \u201CContinue\u201D to resume from the current "
            "context.";
    } else if (staged == 1) {
        fallback += "1 change is staged for review; you can review them or continue.";
    } else {
        fallback += std::to_string(staged) +
                    " changes are staged for review; you can review them or continue.";
    }

    LLMStreamCallbacks callbacks = streamCallbacks(cancel, false);
    // Replaces the callback left unset above, so activity changes no state here; Thinking was
    // already set before the request.
    callbacks.onActivity = [](LLMStreamActivity) {};
    Task<LLMResult> call = streamReply(provider, std::move(messages), {}, std::move(model),
                                       std::move(callbacks), cancel);
    LLMResult reply = co_await call;
    if (!owns(scope)) {
        // Whoever stopped the run has published its end, and the conversation open now may be
        // another one: the pause note belongs to neither.
        co_return;
    }

    LLMMessage answer;
    answer.role = "assistant";
    if (reply) {
        endStream();
        accumulateCost(reply->usage, provider->id());
        std::optional<std::string> kept = storedReasoning(*reply);
        // Content of nothing but whitespace counts as no answer and gives way to the fallback.
        std::string text =
            reply->content && !text::trim(*reply->content).empty() ? *reply->content : fallback;
        answer.content = text;
        answer.reasoning = kept;
        changeContext().push_back(std::move(answer));
        appendToTranscript(assistantMessage(std::move(text), std::move(toolEvents), kept));
    } else {
        // A failed summary request is not reported as an error: the fallback becomes the answer in
        // context and transcript, and neither Failed nor a last error is set.
        endStream();
        answer.content = fallback;
        changeContext().push_back(std::move(answer));
        appendToTranscript(assistantMessage(fallback, std::move(toolEvents), std::nullopt));
    }

    setLiveToolEvents({});
    clearLiveStreams();
    // Unlike the normal end in runLoop, staged changes lead to AwaitingApproval here. The list is
    // read again because it may have changed during the request.
    setState(pendingChanges_.empty() ? AgentState::Done : AgentState::AwaitingApproval);
    saveAfterModelTurn();
}

}  // namespace qv
