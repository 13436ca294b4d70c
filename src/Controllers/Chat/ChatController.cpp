#include "Controllers/Chat/ChatController.h"

#include <algorithm>
#include <utility>

#include "Controllers/Chat/ComposerRules.h"
#include "Controllers/Diff/ReviewController.h"
#include "Controllers/Shell/ModelSelection.h"
#include "Engine/AgentEngine.h"
#include "Platform/Core/Preferences.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Settings/SettingsStoreOperations.h"

namespace qv {

std::shared_ptr<ChatController> ChatController::create(Dependencies dependencies, Options options) {
    std::shared_ptr<ChatController> controller(
        new ChatController(std::move(dependencies), std::move(options)));
    controller->start();
    return controller;
}

std::shared_ptr<ChatController> ChatController::create(Dependencies dependencies) {
    return create(std::move(dependencies), Options{});
}

ChatController::ChatController(Dependencies dependencies, Options options)
    : engine_(std::move(dependencies.engine)),
      settings_(std::move(dependencies.settings)),
      preferences_(std::move(dependencies.preferences)),
      options_(std::move(options)),
      hooks_(std::move(dependencies.hooks)) {}

ChatController::~ChatController() { close(); }

struct ChatController::EngineFeed {
    static void relay(ChatController& self, AgentEngine::Property property);
};

void ChatController::start() {
    if (preferences_) {
        draft_ = preferences_->string(kDraftKey).value_or("");
    }
    std::weak_ptr<ChatController> weak = weak_from_this();
    engineChanged_ = engine_->signalChanged().connect([weak](AgentEngine::Property property) {
        if (std::shared_ptr<ChatController> self = weak.lock()) {
            EngineFeed::relay(*self, property);
        }
    });
    if (settings_) {
        settingsChanged_ = settings_->signalChanged().connect([weak](SettingsStore::Property p) {
            std::shared_ptr<ChatController> self = weak.lock();
            if (self && (p == SettingsStore::Property::Workspaces ||
                         p == SettingsStore::Property::ActiveWorkspaceID)) {
                self->changed(Property::ActiveSite);
            }
        });
    }
    lastPendingCount_ = engine_->pendingChanges().size();
    takePrefilledPrompt();
}

void ChatController::close() {
    if (closed_) {
        return;
    }
    flushDraft();
    closed_ = true;
    offerStop();
    engineChanged_.disconnect();
    settingsChanged_.disconnect();
    draftSave_.cancel();
    openReview_.cancel();
    if (importCancel_) {
        importCancel_->cancel();
    }
}

const std::vector<ChatMessage>& ChatController::transcript() const { return engine_->transcript(); }

const std::string& ChatController::liveAnswer() const { return engine_->liveAssistantText(); }

const std::string& ChatController::liveReasoning() const { return engine_->liveReasoningText(); }

const std::vector<ToolEvent>& ChatController::liveToolEvents() const {
    return engine_->liveToolEvents();
}

const std::vector<PendingChange>& ChatController::pendingChanges() const {
    return engine_->pendingChanges();
}

AgentState ChatController::state() const { return engine_->state(); }

const std::optional<std::string>& ChatController::lastError() const { return engine_->lastError(); }

ChatController::ErrorAction ChatController::errorAction() const {
    if (!engine_->lastError()) return ErrorAction::None;
    switch (engine_->lastErrorKind()) {
        case AgentEngine::ErrorKind::NoSite:
            // Sending again would be refused the same way; only a window can show its sites.
            return hooks_.navigateTo ? ErrorAction::OpenSites : ErrorAction::None;
        case AgentEngine::ErrorKind::Other:
            return ErrorAction::Retry;
    }
    return ErrorAction::Retry;
}

void ChatController::EngineFeed::relay(ChatController& self, AgentEngine::Property property) {
    switch (property) {
        case AgentEngine::Property::PrefilledPrompt:
            self.takePrefilledPrompt();
            break;
        case AgentEngine::Property::State:
            self.offerStop();
            self.changed(Property::Sendability);
            self.changed(Property::RunState);
            break;
        case AgentEngine::Property::PendingChanges:
            self.pendingChangesChanged();
            self.changed(Property::PendingChanges);
            break;
        case AgentEngine::Property::LastError:
            if (!self.engine_->lastError()) {
                self.refusedText_.reset();
            }
            self.changed(Property::Error);
            break;
        case AgentEngine::Property::Transcript:
            self.changed(Property::Transcript);
            break;
        case AgentEngine::Property::LiveAssistantText:
        case AgentEngine::Property::LiveReasoningText:
            self.changed(Property::LiveAnswer);
            break;
        case AgentEngine::Property::LiveToolEvents:
            self.changed(Property::LiveToolEvents);
            break;
        default:
            break;
    }
}

void ChatController::takePrefilledPrompt() {
    std::optional<std::string> prompt = engine_->prefilledPrompt();
    if (!prompt) {
        return;
    }
    engine_->setPrefilledPrompt(std::nullopt);
    setDraft(std::move(*prompt));
}

// ---- Draft -----------------------------------------------------------------------------------

void ChatController::setDraft(std::string draft) {
    if (closed_ || draft == draft_) {
        return;
    }
    draft_ = std::move(draft);
    draftDirty_ = true;
    // Every write rewrites the preferences file, so typing is saved once it pauses.
    std::weak_ptr<ChatController> weak = weak_from_this();
    draftSave_ = TimeoutSource(options_.draftSaveDelay, [weak] {
        if (std::shared_ptr<ChatController> self = weak.lock()) {
            self->saveDraft();
        }
    });
    changed(Property::Draft);
    changed(Property::Sendability);
}

void ChatController::saveDraft() {
    if (!draftDirty_) {
        return;
    }
    draftDirty_ = false;
    if (preferences_) {
        preferences_->setString(kDraftKey, draft_);
    }
}

void ChatController::flushDraft() {
    if (closed_) {
        return;
    }
    draftSave_.cancel();
    saveDraft();
}

// ---- Sending ---------------------------------------------------------------------------------

bool ChatController::busy() const { return isBusy(engine_->state()); }

bool ChatController::canSend() const {
    return !closed_ && !sending_ &&
           composer_rules::canSend(draft_, attachments_.size(), engine_->state());
}

bool ChatController::canAttach() const {
    return !closed_ && !busy() && !importing_ &&
           attachments_.size() < composer_rules::kMaxAttachments;
}

void ChatController::sendIfPossible() {
    if (!canSend()) {
        return;
    }
    InFlight sent;
    sent.draft = draft_;
    sent.text = composer_rules::textToSend(draft_, attachments_.size());
    sent.attachments = attachments_;
    std::string text = sent.text;
    std::vector<Attachment> files = sent.attachments;
    inFlight_ = std::move(sent);

    setDraft({});
    attachments_.clear();
    changed(Property::Attachments);
    if (attachmentError_) {
        attachmentError_.reset();
        changed(Property::AttachmentError);
    }
    sending_ = true;
    changed(Property::Sendability);

    std::weak_ptr<ChatController> weak = weak_from_this();
    engine_->send(std::move(text), std::move(files), [weak](bool accepted) {
        if (std::shared_ptr<ChatController> self = weak.lock()) {
            self->sendOutcome(accepted);
        }
    });
}

void ChatController::sendOutcome(bool accepted) {
    sending_ = false;
    std::optional<InFlight> sent = std::move(inFlight_);
    inFlight_.reset();
    if (closed_) {
        return;
    }
    if (accepted) {
        refusedText_.reset();
    } else if (sent) {
        refusedText_ = sent->text;
        // What the user typed or attached meanwhile is theirs; only an untouched composer gets
        // the refused message back.
        if (draft_.empty() && attachments_.empty()) {
            setDraft(sent->draft);
            attachments_ = std::move(sent->attachments);
            changed(Property::Attachments);
        }
    }
    changed(Property::Sendability);
}

void ChatController::retryLastPrompt() {
    std::optional<std::string> text =
        refusedText_ ? refusedText_ : composer_rules::lastUserText(engine_->transcript());
    engine_->clearLastError();
    if (!text) {
        return;
    }
    setDraft(std::move(*text));
    sendIfPossible();
}

void ChatController::openSites() {
    engine_->clearLastError();
    hooks_.navigate(Destination::Sites);
}

void ChatController::dismissError() { engine_->clearLastError(); }

void ChatController::stop() { engine_->cancelGeneration(); }

void ChatController::setShown(bool shown) {
    shown_ = shown;
    offerStop();
}

void ChatController::offerStop() {
    const bool offers = shown_ && !closed_ && busy();
    if (offers == offersStop_) return;
    offersStop_ = offers;
    if (!offers) {
        hooks_.offerStopRun(nullptr);
        return;
    }
    hooks_.offerStopRun([weak = weak_from_this()] {
        if (std::shared_ptr<ChatController> self = weak.lock()) self->stop();
    });
}

// ---- Attachments -----------------------------------------------------------------------------

void ChatController::importAttachments(std::vector<std::string> paths) {
    if (closed_ || importing_) {
        return;
    }
    importing_ = true;
    changed(Property::Sendability);
    Cancellable cancel;
    importCancel_ = cancel;
    detach(runImport(std::move(paths), cancel));
}

Task<void> ChatController::runImport(std::vector<std::string> paths, Cancellable cancel) {
    std::shared_ptr<ChatController> self = shared_from_this();
    std::optional<AttachmentImportError> failure;
    for (const std::string& path : paths) {
        if (attachments_.size() >= AttachmentImport::kMaxAttachments) {
            failure = AttachmentImportError::tooMany();
            break;
        }
        std::function<void()> beforeOpen;
        if (options_.beforeAttachmentOpen) {
            beforeOpen = [hook = options_.beforeAttachmentOpen, path] { hook(path); };
        }
        Task<Result<Attachment, AttachmentImportError>> read =
            AttachmentImport::read(path, cancel, std::move(beforeOpen));
        Result<Attachment, AttachmentImportError> attachment = co_await read;
        if (closed_ || cancel.isCancelled()) {
            co_return;
        }
        if (!attachment) {
            failure = attachment.error();
            break;
        }
        attachments_.push_back(std::move(*attachment));
        changed(Property::Attachments);
    }
    importing_ = false;
    importCancel_.reset();
    if (failure) {
        attachmentError_ = failure->message();
        changed(Property::AttachmentError);
        changed(Property::Sendability);
        co_return;
    }
    attachmentError_.reset();
    changed(Property::AttachmentError);
    changed(Property::Sendability);
    focusComposer_.emit();
}

void ChatController::importFailed(std::string description) {
    if (closed_) {
        return;
    }
    attachmentError_ = std::move(description);
    changed(Property::AttachmentError);
}

void ChatController::removeAttachment(const Uuid& id) {
    const std::size_t before = attachments_.size();
    std::erase_if(attachments_, [&id](const Attachment& a) { return a.id == id; });
    if (attachments_.size() != before) {
        changed(Property::Attachments);
        changed(Property::Sendability);
    }
}

// ---- Starter tasks, review -------------------------------------------------------------------

std::optional<std::string> ChatController::providerID() const {
    if (!settings_) {
        return std::nullopt;
    }
    return ModelSelection::effectiveProviderID(*settings_);
}

std::shared_ptr<ReviewController> ChatController::reviewFor(const PendingChange& change) const {
    return ReviewController::create({.engine = engine_, .settings = settings_}, change);
}

std::optional<SiteWorkspace> ChatController::activeSite() const {
    if (!settings_) {
        return std::nullopt;
    }
    return settings_store_operations::activeWorkspace(*settings_);
}

void ChatController::applyStarterTask(const AgentTemplate& task) {
    setDraft(StarterTasks::contextualPrompt(task, activeSite()));
}

void ChatController::pendingChangesChanged() {
    const std::vector<PendingChange>& changes = engine_->pendingChanges();
    const std::size_t before = lastPendingCount_;
    lastPendingCount_ = changes.size();
    if (before != 0 || changes.empty() || reviewingChange_) {
        return;
    }
    // The change first in the list when it filled, even if more arrive before the review opens.
    PendingChange first = changes.front();
    std::weak_ptr<ChatController> weak = weak_from_this();
    openReview_ = TimeoutSource(std::chrono::milliseconds(0), [weak, first] {
        std::shared_ptr<ChatController> self = weak.lock();
        if (self && !self->closed_ && !self->reviewingChange_) {
            self->setReviewingChange(first);
        }
    });
}

void ChatController::approveAll() {
    if (closed_ || approvingAll_) {
        return;
    }
    approvingAll_ = true;
    changed(Property::ApprovingAll);
    detach(runApproveAll());
}

Task<void> ChatController::runApproveAll() {
    std::shared_ptr<ChatController> self = shared_from_this();
    Task<bool> approval = engine_->approveAll();
    co_await approval;
    approvingAll_ = false;
    if (!closed_) {
        changed(Property::ApprovingAll);
    }
}

void ChatController::setReviewingChange(std::optional<PendingChange> change) {
    if (closed_) {
        return;
    }
    reviewingChange_ = std::move(change);
    changed(Property::ReviewingChange);
}

}  // namespace qv
