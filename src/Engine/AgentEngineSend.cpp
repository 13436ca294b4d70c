#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Engine/AgentEngine.h"
#include "Engine/PromptGuard.h"
#include "Platform/Core/Async.h"
#include "Platform/Core/Base64.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/Keychain.h"
#include "Platform/Core/OnDeviceModel.h"
#include "Platform/Core/Text.h"
#include "Providers/OnDeviceProvider.h"
#include "Services/Settings/SettingsStore.h"

namespace qv {

namespace {

constexpr const char* kNoSiteText = "Add a website first: open Sites and choose Add Website.";
constexpr const char* kNoProviderText =
    "No AI provider configured. Set one up in Settings \u2192 AI Provider.";
constexpr const char* kNoTokenText = "Add a GitHub token in Settings \u2192 GitHub.";

Task<std::shared_ptr<LLMProvider>> buildProvider(std::string id, ProviderSettings settings,
                                                 ProviderContext context) {
    Task<std::shared_ptr<LLMProvider>> make =
        provider_registry::makeProvider(std::move(id), std::move(settings), std::move(context));
    std::shared_ptr<LLMProvider> provider = co_await make;
    co_return provider;
}

// The provider the settings name, routed when smart routing is on.
Task<std::shared_ptr<LLMProvider>> configuredProvider(std::shared_ptr<SettingsStore> settings,
                                                      ProviderContext context) {
    ProviderSettings providerSettings;
    providerSettings.providerID = settings->providerID();
    providerSettings.routingStrategy = settings->routingStrategy();
    providerSettings.customBaseURL = settings->customBaseURL();
    providerSettings.customModel = settings->customModel();
    std::string id = providerSettings.providerID;
    if (settings->smartRouting()) {
        Task<std::string> route = provider_registry::routedProviderID(providerSettings, context);
        id = co_await route;
    }
    Task<std::shared_ptr<LLMProvider>> make =
        buildProvider(std::move(id), std::move(providerSettings), std::move(context));
    std::shared_ptr<LLMProvider> provider = co_await make;
    co_return provider;
}

}  // namespace

void AgentEngine::setProviderContext(ProviderContext context) {
    providerContext_ = std::move(context);
}

void AgentEngine::setProviderSource(ProviderSource source) { providerSource_ = std::move(source); }

Task<std::shared_ptr<LLMProvider>> AgentEngine::currentProvider() {
    std::shared_ptr<AgentEngine> self = shared_from_this();
    if (providerSource_) {
        Task<std::shared_ptr<LLMProvider>> source = providerSource_();
        std::shared_ptr<LLMProvider> provider = co_await source;
        co_return provider;
    }
    if (!providerContext_) {
        std::shared_ptr<HttpClient> http =
            options_.http ? options_.http : std::make_shared<HttpClient>();
        providerContext_ =
            ProviderContext::fromEnvironment(std::move(http), *settings_->keychain(), nullptr);
    }
    ProviderContext context = *providerContext_;
    // An on-device preference that cannot be met falls back to the configured provider.
    if (settings_->preferOnDevice() && context.onDevice) {
        // A runtime started after launch is found here, at the run that wants it.
        if (!context.onDevice->isAvailable()) {
            Task<void> looking = context.onDevice->lookNow();
            co_await looking;
        }
        if (context.onDevice->isAvailable()) {
            // A runtime that stops answering mid-run hands the turn to the configured provider.
            std::shared_ptr<SettingsStore> settings = settings_;
            co_return std::make_shared<OnDeviceProvider>(context.onDevice, [settings, context] {
                return configuredProvider(settings, context);
            });
        }
    }
    Task<std::shared_ptr<LLMProvider>> make = configuredProvider(settings_, std::move(context));
    std::shared_ptr<LLMProvider> provider = co_await make;
    co_return provider;
}

void AgentEngine::send(std::string text, std::vector<Attachment> attachments, SendOutcome outcome) {
    std::string message = text::trim(text);
    if (message.empty()) {
        if (outcome) outcome(false);
        return;
    }
    if (!activeWorkspace()) {
        setLastError(kNoSiteText, ErrorKind::NoSite);
        if (outcome) outcome(false);
        return;
    }
    detach(sendChecked(std::move(message), std::move(attachments), std::move(outcome)));
}

Task<void> AgentEngine::sendChecked(std::string message, std::vector<Attachment> attachments,
                                    SendOutcome outcome) {
    std::shared_ptr<AgentEngine> self = shared_from_this();
    const std::uint64_t generation = conversationGeneration_;
    StartingRun starting(*this);

    Task<std::shared_ptr<LLMProvider>> choose = currentProvider();
    std::shared_ptr<LLMProvider> provider = co_await choose;
    if (generation != conversationGeneration_) {
        // Another conversation was opened while the checks ran: the message belongs to none
        // of them, so it goes back to its sender unsent.
        if (outcome) outcome(false);
        co_return;
    }
    if (!provider) {
        setLastError(kNoProviderText);
        if (outcome) outcome(false);
        co_return;
    }
    // Only the presence of a token is checked here; the run reads it again when it needs it.
    Task<std::optional<GitHubClient>> resolve = gitHubAsync();
    std::optional<GitHubClient> client = co_await resolve;
    if (generation != conversationGeneration_) {
        if (outcome) outcome(false);
        co_return;
    }
    if (!client) {
        setLastError(kNoTokenText);
        if (outcome) outcome(false);
        co_return;
    }

    // Attached files are fenced on a worker: scanning a megabyte of text for injections takes
    // the better part of a second. The message joins the transcript and the waiting turns at
    // once afterwards, so both keep the same order.
    std::optional<LLMMessage> turn;
    if (attachments.empty()) {
        turn = userTurn(message, attachments);
    } else {
        Task<TurnWithFiles> fencing =
            runInThread([message, attachments = std::move(attachments)]() mutable {
                LLMMessage built = userTurn(message, attachments);
                return TurnWithFiles{std::move(built), std::move(attachments)};
            });
        TurnWithFiles fenced = co_await fencing;
        if (generation != conversationGeneration_) {
            // Another conversation was opened meanwhile: the message belongs to none of them.
            if (outcome) outcome(false);
            co_return;
        }
        turn = std::move(fenced.turn);
        attachments = std::move(fenced.attachments);
    }

    setLastError(std::nullopt);
    ChatMessage entry;
    entry.role = ChatRole::User;
    entry.text = message;
    entry.attachments = std::move(attachments);
    entry.date = now();
    appendToTranscript(std::move(entry));
    starting.release();
    waitingTurns_.push_back(std::move(*turn));
    // The user's message is on disk before any model call.
    saveNow();
    if (outcome) outcome(true);

    cancelActiveTask();
    Cancellable run;
    activeTask_ = run;

    // A run still winding down (a window run just cancelled, or a headless run) finishes with
    // the context before this turn joins it.
    RunGate::Wait wait = runGate_->acquire();
    RunGate::Lease lease = co_await wait;
    if (generation != conversationGeneration_) {
        // After a new chat or another conversation was opened the message belongs to neither.
        co_return;
    }
    joinWaitingTurns();
    if (run.isCancelled()) {
        // A newer message or a stop came first. The message stays in the transcript, so it has
        // joined the context in its place, unanswered.
        co_return;
    }
    if (context().back().role == "assistant") {
        // A bridge run that took its turn first carried this message into the context and has
        // answered it with its own.
        if (activeTask_ && activeTask_->gobj() == run.gobj()) activeTask_.reset();
        co_return;
    }
    Task<void> loop = runLoop(std::move(provider), run);
    co_await loop;
    if (activeTask_ && activeTask_->gobj() == run.gobj()) {
        activeTask_.reset();
    }
}

LLMMessage AgentEngine::userTurn(const std::string& message,
                                 const std::vector<Attachment>& attachments) {
    LLMMessage turn;
    turn.role = "user";
    std::vector<LLMImage> images;
    for (const Attachment& attachment : attachments) {
        if (attachment.mimeType.starts_with("image/")) {
            images.push_back(LLMImage{attachment.mimeType, base64Encode(attachment.data)});
        }
    }
    std::string content = message;
    for (const Attachment& attachment : attachments) {
        // Text that is not UTF-8 cannot be shown to the model; it stays in the transcript only.
        if (attachment.isTextual() && text::isValidUtf8(attachment.data)) {
            content += "\n\n";
            content += PromptGuard::fence("attachment:" + attachment.filename, attachment.data);
        }
    }
    turn.content = std::move(content);
    if (!images.empty()) {
        turn.images = std::move(images);
    }
    return turn;
}

void AgentEngine::joinWaitingTurns() {
    closeUnansweredToolCalls();
    for (LLMMessage& turn : waitingTurns_) {
        changeContext().push_back(std::move(turn));
    }
    waitingTurns_.clear();
}

void AgentEngine::closeUnansweredToolCalls() {
    // Only the last assistant turn with tool calls can be open: every earlier one was answered
    // before the next model request.
    for (std::size_t i = context().size(); i-- > 0;) {
        const LLMMessage& message = context()[i];
        if (message.role != "assistant" || !message.toolCalls) {
            if (message.role == "tool") {
                continue;
            }
            return;
        }
        std::vector<LLMToolCall> calls = *message.toolCalls;
        for (const LLMToolCall& call : calls) {
            bool answered = false;
            for (std::size_t j = i + 1; j < context().size(); ++j) {
                if (context()[j].role == "tool" && context()[j].toolCallID == call.id) {
                    answered = true;
                    break;
                }
            }
            if (!answered) {
                LLMMessage result;
                result.role = "tool";
                result.content = "Not executed: the run was stopped.";
                result.toolCallID = call.id;
                result.name = call.name;
                changeContext().push_back(std::move(result));
            }
        }
        return;
    }
}

void AgentEngine::saveNow() {
    cancelAutosave();
    persistConversation();
}

void AgentEngine::saveAfterModelTurn() {
    // A bridge client sends turn after turn, and a save after each copied the whole
    // conversation and wrote its file again: its runs are saved by the autosave, which the
    // messages they appended scheduled, once the turns pause.
    if (headlessRun_) return;
    saveNow();
}

}  // namespace qv
