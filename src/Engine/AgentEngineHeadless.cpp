#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "Engine/AgentEngine.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/Text.h"

namespace qv {

namespace {

HeadlessResult refusal(std::string message) {
    HeadlessResult result;
    result.ok = false;
    result.reply = std::move(message);
    return result;
}

HeadlessResult stoppedResult(std::string reply, std::size_t staged) {
    HeadlessResult stopped;
    stopped.ok = false;
    stopped.reply = std::move(reply);
    stopped.staged = static_cast<int>(staged);
    stopped.error = "Stopped.";
    return stopped;
}

}  // namespace

Task<HeadlessResult> AgentEngine::runHeadless(std::string prompt, bool autoApprove) {
    std::shared_ptr<AgentEngine> self = shared_from_this();
    const std::uint64_t interruptions = interruptions_;
    StartingRun starting(*this);

    std::string trimmed = text::trim(prompt);
    if (trimmed.empty()) {
        co_return refusal("Empty prompt.");
    }
    if (!activeWorkspace()) {
        co_return refusal("No active workspace. Add a site first.");
    }
    Task<std::shared_ptr<LLMProvider>> choose = currentProvider();
    std::shared_ptr<LLMProvider> provider = co_await choose;
    if (!provider) {
        co_return refusal("No AI provider configured (need an API key).");
    }
    Task<std::optional<GitHubClient>> resolve = gitHubAsync();
    std::optional<GitHubClient> client = co_await resolve;
    if (!client) {
        co_return refusal("No GitHub token configured.");
    }

    // A window run that is still going keeps the context until it ends. Once this run has the
    // context, the window's Stop and New chat end it like their own run.
    RunGate::Wait wait = runGate_->acquire();
    RunGate::Lease lease = co_await wait;
    if (interruptions != interruptions_) {
        // Stop, New chat or another conversation came while this run waited: it ends as the
        // runs going then did, before it touches the conversation open now.
        co_return stoppedResult("Stopped.", pendingChanges_.size());
    }

    setLastError(std::nullopt);
    ChatMessage entry;
    entry.role = ChatRole::User;
    entry.text = trimmed;
    entry.date = now();
    // Appending schedules the debounced save; nobody waits at the window for it.
    appendToTranscript(std::move(entry));
    starting.release();
    LLMMessage turn;
    turn.role = "user";
    turn.content = trimmed;
    waitingTurns_.push_back(std::move(turn));
    joinWaitingTurns();

    auto run = std::make_shared<HeadlessRun>();
    headlessRun_ = run;
    Task<void> loop = runLoop(std::move(provider), run->cancel);
    co_await loop;
    if (run->cancel.isCancelled()) {
        // Whoever stopped the run has published its end; nothing is approved after a stop.
        if (headlessRun_ == run) headlessRun_.reset();
        lease.release();
        co_return stoppedResult(run->reply.value_or("Stopped."), pendingChanges_.size());
    }

    int committed = 0;
    if (autoApprove && !pendingChanges_.empty()) {
        // Counts the commits actually made, also when one of them failed. The run can still be
        // stopped here: the changes not yet begun stay staged.
        Task<ApprovalTally> approval = approveEach(run->cancel);
        ApprovalTally tally = co_await approval;
        committed = tally.committed;
    }
    if (headlessRun_ == run) headlessRun_.reset();
    lease.release();
    if (run->cancel.isCancelled()) {
        HeadlessResult stopped =
            stoppedResult(run->reply.value_or("Stopped."), pendingChanges_.size());
        stopped.committed = committed;
        co_return stopped;
    }

    HeadlessResult result;
    for (auto it = transcript_.rbegin(); it != transcript_.rend(); ++it) {
        if (it->role == ChatRole::Assistant) {
            result.reply = it->text;
            break;
        }
    }
    result.committed = committed;
    result.staged = static_cast<int>(pendingChanges_.size());
    if (lastError_ && !lastError_->empty()) {
        result.ok = false;
        result.error = *lastError_;
    } else {
        result.ok = true;
    }
    co_return result;
}

}  // namespace qv
