/*
 * Holds the files attached to the next message and runs one import at a time. import() starts the
 * coroutine run(), which adds files one by one and stops at the first failure, keeping those
 * already added. After close() it ends without emitting anything.
 */
#include "Controllers/Chat/AttachmentTray.h"

#include <utility>

#include "Controllers/Chat/AttachmentImport.h"

namespace qv {

std::shared_ptr<AttachmentTray> AttachmentTray::create(BeforeOpen beforeOpen) {
    return std::shared_ptr<AttachmentTray>(new AttachmentTray(std::move(beforeOpen)));
}

AttachmentTray::AttachmentTray(BeforeOpen beforeOpen) : beforeOpen_(std::move(beforeOpen)) {}

bool AttachmentTray::full() const {
    return attachments_.size() >= AttachmentImport::kMaxAttachments;
}

bool AttachmentTray::import(std::vector<std::string> paths) {
    if (closed_ || importing_) return false;
    importing_ = true;
    Cancellable cancel;
    cancel_ = cancel;
    detach(run(std::move(paths), cancel));
    return true;
}

Task<void> AttachmentTray::run(std::vector<std::string> paths, Cancellable cancel) {
    std::shared_ptr<AttachmentTray> self = shared_from_this();
    std::optional<AttachmentImportError> failure;
    for (const std::string& path : paths) {
        // Tested before each file: with four attached and two picked, the first is added and the
        // second ends the import with the "too many" error.
        if (full()) {
            failure = AttachmentImportError::tooMany();
            break;
        }
        std::function<void()> beforeOpen;
        if (beforeOpen_) beforeOpen = [hook = beforeOpen_, path] { hook(path); };
        Task<Result<Attachment, AttachmentImportError>> read =
            AttachmentImport::read(path, cancel, std::move(beforeOpen));
        Result<Attachment, AttachmentImportError> attachment = co_await read;
        // importing_ may stay set after a close, as import() refuses a closed tray anyway.
        if (closed_ || cancel.isCancelled()) co_return;
        if (!attachment) {
            failure = attachment.error();
            break;
        }
        attachments_.push_back(std::move(*attachment));
        added_.emit();
    }
    // State is settled before the signal, so handlers see the import as over. Success also clears
    // an older error.
    importing_ = false;
    cancel_.reset();
    error_ = failure ? std::optional(failure->message()) : std::nullopt;
    importEnded_.emit();
}

bool AttachmentTray::remove(const Uuid& id) {
    return std::erase_if(attachments_, [&id](const Attachment& a) { return a.id == id; }) != 0;
}

std::vector<Attachment> AttachmentTray::takeAll() {
    std::vector<Attachment> taken = std::move(attachments_);
    // A moved-from vector has no guaranteed content; clearing makes it surely empty.
    attachments_.clear();
    return taken;
}

void AttachmentTray::close() {
    closed_ = true;
    if (cancel_) cancel_->cancel();
}

}  // namespace qv
