/*
 * Joins the agent engine, the draft, the attachment tray and the change review into one state for
 * the chat pane. Signals from these parts are turned into the controller's own property changes,
 * and the pane then reads the current values through the getters, many of which go straight to the
 * engine. Sending empties the composer at once and keeps a copy of the message in outgoing_, so
 * that a refusal can put it back. start() must run after construction, and close() ends the
 * controller's work: later edits, sends and imports are ignored.
 */
#include "Controllers/Chat/ChatController.h"

#include <algorithm>
#include <utility>

#include "Controllers/Chat/ComposerRules.h"
#include "Controllers/Diff/ReviewController.h"
#include "Controllers/Shell/ModelSelection.h"
#include "Engine/AgentEngine.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Settings/SettingsStoreOperations.h"

namespace qv {

std::shared_ptr<ChatController> ChatController::create(Dependencies dependencies, Options options) {
    std::shared_ptr<ChatController> controller(
        new ChatController(std::move(dependencies), std::move(options)));
    // The signal handlers need weak_from_this(), which works only once the shared_ptr above owns
    // the controller.
    controller->start();
    return controller;
}

std::shared_ptr<ChatController> ChatController::create(Dependencies dependencies) {
    return create(std::move(dependencies), Options{});
}

// Members are initialised in the order of their declaration. engine_ must therefore be declared
// before review_, which reads the pending changes through it, and hooks_ before stopOffer_, since
// hooks_ copies what stopOffer_ then moves away. The engine must not be null.
ChatController::ChatController(Dependencies dependencies, Options options)
    : engine_(std::move(dependencies.engine)),
      settings_(std::move(dependencies.settings)),
      hooks_(dependencies.hooks),
      draft_(std::move(dependencies.preferences), options.draftSaveDelay),
      tray_(AttachmentTray::create(std::move(options.beforeAttachmentOpen))),
      review_(engine_->pendingChanges().size()),
      stopOffer_(std::move(dependencies.hooks)) {}

// Does nothing if close() has already run. During destruction weak_from_this() yields an expired
// pointer rather than throwing, so offerStop() can still be called.
ChatController::~ChatController() { close(); }

// As a nested type it may use the controller's private members.
struct ChatController::EngineFeed {
    static void relay(ChatController& self, AgentEngine::Property property);
};

void ChatController::start() {
    draft_.load();
    std::weak_ptr<ChatController> weak = weak_from_this();
    engineChanged_ = engine_->signalChanged().connect([weak](AgentEngine::Property property) {
        if (std::shared_ptr<ChatController> self = weak.lock()) {
            EngineFeed::relay(*self, property);
        }
    });
    if (settings_) {
        settingsChanged_ = settings_->signalChanged().connect([weak](SettingsStore::Property p) {
            std::shared_ptr<ChatController> self = weak.lock();
            if (self && SettingsStore::touchesSites(p)) {
                self->changed(Property::ActiveSite);
            }
        });
    }
    tray_->signalAdded().connect([weak] {
        if (std::shared_ptr<ChatController> self = weak.lock())
            self->changed(Property::Attachments);
    });
    tray_->signalImportEnded().connect([weak] {
        std::shared_ptr<ChatController> self = weak.lock();
        if (!self) return;
        self->changed(Property::AttachmentError);
        self->changed(Property::Sendability);
        // The composer gets the focus back only when no file was refused.
        if (!self->tray_->error()) self->focusComposer_.emit();
    });
    review_.signalChanged().connect([weak] {
        if (std::shared_ptr<ChatController> self = weak.lock()) {
            self->changed(Property::ReviewingChange);
        }
    });
    // Comes last so that a prompt set before the connection was made is not missed, and so that it
    // replaces the loaded draft rather than being overwritten by it.
    takePrefilledPrompt();
}

void ChatController::close() {
    if (closed_) {
        return;
    }
    draft_.flush();
    // Set before offerStop(), which reads it and so withdraws the offer even while the agent is
    // busy.
    closed_ = true;
    offerStop();
    engineChanged_.disconnect();
    settingsChanged_.disconnect();
    review_.close();
    tray_->close();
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
            // The review is brought up to date first, so listeners that react to the change find
            // it matching the staged list.
            self.review_.stagedChanged(self.engine_->pendingChanges());
            self.changed(Property::PendingChanges);
            break;
        case AgentEngine::Property::LastError:
            // A cleared error also drops the refused message kept for a retry; retryLastPrompt()
            // depends on this order.
            if (!self.engine_->lastError()) {
                self.outgoing_.forgetRefused();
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
    // Cleared before use so the prompt is taken once. Should clearing it signal the property
    // again, the nested call finds no prompt and returns.
    engine_->setPrefilledPrompt(std::nullopt);
    setDraft(std::move(*prompt));
}

// ---- Draft -----------------------------------------------------------------------------------

void ChatController::setDraft(std::string draft) {
    // A draft that set() does not take as a change emits nothing, so listeners are not woken for
    // it.
    if (closed_ || !draft_.set(std::move(draft))) {
        return;
    }
    changed(Property::Draft);
    changed(Property::Sendability);
}

// ---- Sending ---------------------------------------------------------------------------------

bool ChatController::busy() const { return isBusy(engine_->state()); }

bool ChatController::canSend() const {
    return !closed_ && !outgoing_.sending() &&
           composer_rules::canSend(draft_.text(), tray_->attachments().size(), engine_->state());
}

bool ChatController::canAttach() const {
    return !closed_ && !busy() && !tray_->importing() && !tray_->full();
}

void ChatController::sendIfPossible() {
    if (!canSend()) {
        return;
    }
    OutgoingMessage::Sent sent;
    // Both texts are taken before the composer is emptied below: the draft as typed, for giving
    // back, and the text to send, which also depends on the number of attachments.
    sent.draft = draft_.text();
    sent.text = composer_rules::textToSend(draft_.text(), tray_->attachments().size());
    std::string text = sent.text;

    setDraft({});
    sent.attachments = tray_->takeAll();
    // A copy, because the engine gets these files while outgoing_ keeps the others for a refusal.
    std::vector<Attachment> files = sent.attachments;
    changed(Property::Attachments);
    if (tray_->error()) {
        tray_->setError(std::nullopt);
        changed(Property::AttachmentError);
    }
    // Must come before the engine's send: the outcome may arrive at once and needs a message to
    // settle. From here canSend() is also false, which stops a second send.
    outgoing_.begin(std::move(sent));
    changed(Property::Sendability);

    std::weak_ptr<ChatController> weak = weak_from_this();
    engine_->send(std::move(text), std::move(files), [weak](bool accepted) {
        if (std::shared_ptr<ChatController> self = weak.lock()) {
            self->sendOutcome(accepted);
        }
    });
}

void ChatController::sendOutcome(bool accepted) {
    // Settled even when closed, so the message does not stay marked as being sent; only the
    // composer is left alone then.
    std::optional<OutgoingMessage::Sent> refused = outgoing_.settle(accepted);
    if (closed_) {
        return;
    }
    // What the user typed or attached meanwhile is theirs; only an untouched composer gets the
    // refused message back.
    if (refused && draft_.text().empty() && tray_->attachments().empty()) {
        // The draft as typed comes back, not the text built for sending.
        setDraft(refused->draft);
        tray_->put(std::move(refused->attachments));
        changed(Property::Attachments);
    }
    changed(Property::Sendability);
}

void ChatController::retryLastPrompt() {
    // Fetched before the error is cleared, because clearing it makes the relay forget the refused
    // message.
    std::optional<std::string> text = outgoing_.retryText(engine_->transcript());
    engine_->clearLastError();
    if (!text) {
        return;
    }
    setDraft(std::move(*text));
    // Files now in the tray go along. If sending is not possible, the text simply stays in the
    // composer as the draft.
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
    // Hiding the pane saves the draft without waiting for its delayed save; close() has already
    // done so for a closed controller.
    if (!shown && !closed_) draft_.flush();
}

void ChatController::offerStop() {
    // The offer stands only while the pane is shown, open and busy, so each change to one of these
    // must call this again.
    stopOffer_.update(shown_ && !closed_ && busy(), [weak = weak_from_this()] {
        if (std::shared_ptr<ChatController> self = weak.lock()) self->stop();
    });
}

// ---- Attachments -----------------------------------------------------------------------------

void ChatController::importAttachments(std::vector<std::string> paths) {
    if (closed_ || !tray_->import(std::move(paths))) {
        return;
    }
    // A running import makes canAttach() false, so listeners have to ask again now; the end of the
    // import reports the same property.
    changed(Property::Sendability);
}

void ChatController::importFailed(std::string description) {
    if (closed_) {
        return;
    }
    tray_->setError(std::move(description));
    changed(Property::AttachmentError);
}

void ChatController::removeAttachment(const Uuid& id) {
    if (tray_->remove(id)) {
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
    // Each call makes a new controller on the same engine and settings.
    return ReviewController::create({.engine = engine_, .settings = settings_}, change);
}

std::optional<SiteWorkspace> ChatController::activeSite() const {
    if (!settings_) {
        return std::nullopt;
    }
    return settings_store_operations::activeWorkspace(*settings_);
}

void ChatController::applyStarterTask(const AgentTemplate& task) {
    // Replaces whatever was typed. Without settings there is no active site, and the prompt is
    // built without one.
    setDraft(StarterTasks::contextualPrompt(task, activeSite()));
}

void ChatController::approveAll() {
    if (closed_ || approvingAll_) {
        return;
    }
    // Set before the task starts, so a second call in the meantime returns at once.
    approvingAll_ = true;
    changed(Property::ApprovingAll);
    detach(runApproveAll());
}

Task<void> ChatController::runApproveAll() {
    // Keeps the controller alive while the approval is awaited, even if its last outside owner
    // lets go.
    std::shared_ptr<ChatController> self = shared_from_this();
    Task<bool> approval = engine_->approveAll();
    co_await approval;
    // Reset whether or not the approval succeeded, since its result is not used here; a closed
    // controller just reports nothing.
    approvingAll_ = false;
    if (!closed_) {
        changed(Property::ApprovingAll);
    }
}

}  // namespace qv
