#pragma once

#include <sigc++/signal.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Models/Attachment.h"
#include "Platform/Core/Cancellable.h"
#include "Platform/Core/Task.h"
#include "Platform/Core/Uuid.h"

namespace qv {

// The files waiting to go with the next message, their import and the line that says why one
// was refused. Main thread only. Create it with create(): an import keeps it alive while it
// reads, and close() makes every late result a no-op.
class AttachmentTray : public std::enable_shared_from_this<AttachmentTray> {
public:
    // Runs between a file's type check and its open; tests change the file there.
    using BeforeOpen = std::function<void(const std::string& path)>;

    static std::shared_ptr<AttachmentTray> create(BeforeOpen beforeOpen = {});
    AttachmentTray(const AttachmentTray&) = delete;
    AttachmentTray& operator=(const AttachmentTray&) = delete;

    // A file read by the import was added.
    sigc::signal<void()>& signalAdded() { return added_; }
    // An import ended; error() says whether it was refused.
    sigc::signal<void()>& signalImportEnded() { return importEnded_; }

    const std::vector<Attachment>& attachments() const { return attachments_; }
    const std::optional<std::string>& error() const { return error_; }
    bool importing() const { return importing_; }
    bool full() const;

    // Reads the files in order, adding each as it is read; the first refusal stops. Ignored
    // while another import runs. Whether it started.
    bool import(std::vector<std::string> paths);
    // Each of these reports nothing: the caller says what changed.
    void setError(std::optional<std::string> error) { error_ = std::move(error); }
    // Whether a file went.
    bool remove(const Uuid& id);
    std::vector<Attachment> takeAll();
    void put(std::vector<Attachment> attachments) { attachments_ = std::move(attachments); }

    void close();

private:
    explicit AttachmentTray(BeforeOpen beforeOpen);
    Task<void> run(std::vector<std::string> paths, Cancellable cancel);

    BeforeOpen beforeOpen_;
    sigc::signal<void()> added_;
    sigc::signal<void()> importEnded_;
    std::vector<Attachment> attachments_;
    std::optional<std::string> error_;
    bool importing_ = false;
    std::optional<Cancellable> cancel_;
    bool closed_ = false;
};

}  // namespace qv
