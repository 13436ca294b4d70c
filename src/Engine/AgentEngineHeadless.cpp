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

}  // namespace

Task<HeadlessResult> AgentEngine::runHeadless(std::string prompt, bool autoApprove) {
    std::shared_ptr<AgentEngine> self = shared_from_this();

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

    setLastError(std::nullopt);
    ChatMessage entry;
    entry.role = ChatRole::User;
    entry.text = trimmed;
    entry.date = now();
    // Appending schedules the debounced save; nobody waits at the window for it.
    appendToTranscript(std::move(entry));
    closeUnansweredToolCalls();
    LLMMessage turn;
    turn.role = "user";
    turn.content = trimmed;
    context_.push_back(std::move(turn));

    auto run = std::make_shared<HeadlessRun>();
    headlessRun_ = run;
    Task<void> loop = runLoop(std::move(provider), run->cancel);
    co_await loop;
    if (headlessRun_ == run) headlessRun_.reset();
    if (run->cancel.isCancelled()) {
        // Whoever stopped the run has published its end; nothing is approved after a stop.
        lease.release();
        HeadlessResult stopped;
        stopped.ok = false;
        stopped.reply = run->reply.value_or("Stopped.");
        stopped.staged = static_cast<int>(pendingChanges_.size());
        stopped.error = "Stopped.";
        co_return stopped;
    }

    int committed = 0;
    if (autoApprove && !pendingChanges_.empty()) {
        // Counts the commits actually made, also when one of them failed.
        Task<ApprovalTally> approval = approveEach();
        ApprovalTally tally = co_await approval;
        committed = tally.committed;
    }
    lease.release();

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
