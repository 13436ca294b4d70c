#pragma once

#include <sigc++/signal.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "Platform/Core/Files.h"

namespace qv {

// Writes one store's file on a thread of its own, so the main thread never waits for the disk.
// Writes happen one at a time in the order submitted; a submission still waiting when a newer
// one arrives is dropped, so the newest content always ends up on disk, whole and flushed
// (files::writeAtomic). A failure prints one line on stderr (when it differs from the last
// outcome) and is kept as `lastError()`; `signalOutcome()` tells the main loop afterwards.
// The thread ("qv-file-writer") runs only while there is something to write: most stores write
// seldom, and an idle program should not keep a thread and its stack for each.
class BackgroundFileWriter {
public:
    // Runs on the writer thread and returns the file's new content.
    using Produce = std::function<std::string()>;

    // `label` starts the printed lines ("settings", "conversations"). Content longer than
    // `maxBytes` is not written: that write fails and the file on disk stays as it was. A link
    // at the file is refused unless `atLink` says to write through it.
    BackgroundFileWriter(std::filesystem::path file, std::string label,
                         size_t maxBytes = std::numeric_limits<size_t>::max(),
                         files::AtLink atLink = files::AtLink::Refuse);
    // Writes what is still pending before it returns.
    ~BackgroundFileWriter();
    BackgroundFileWriter(const BackgroundFileWriter&) = delete;
    BackgroundFileWriter& operator=(const BackgroundFileWriter&) = delete;

    // `setAsideFirst`: keep the file on disk (it could not be read) before replacing it.
    void submit(Produce produce, bool setAsideFirst);

    // Blocks until everything submitted so far is written (or failed to be).
    void flush();

    // From now on a write goes ahead only while the file holds what was last read or written
    // (`readDigest`: the SHA-256 of what was read, nothing when there was no file to read, as a
    // reader bound to `readBound` bytes reads it): an edit another program made since is never
    // written over, that write fails instead. A file removed meanwhile is written anew; content
    // the file already holds is not written again. Call before the first submit.
    void guardOutsideEdits(std::optional<std::string> readDigest, size_t readBound);
    static std::string digestOf(std::string_view content);

    // The last write's failure, or nothing after a success. Any thread.
    std::optional<std::string> lastError() const;

    // Emitted on the main loop after each write that changed `lastError()`.
    sigc::signal<void()>& signalOutcome();

    // Whether a write is waiting or under way. Any thread; never waits for the disk.
    bool writing() const;
    // Emitted on the main loop after a write that left nothing more to write.
    sigc::signal<void()>& signalSettled();

private:
    struct Job {
        Produce produce;
        bool setAsideFirst = false;
    };
    struct Relay;

    void run();

    // The write itself, under the guard when there is one. Writer thread.
    std::optional<std::string> write(const std::string& text, bool setAsideFirst);

    const std::filesystem::path file_;
    const std::string label_;
    const size_t maxBytes_;
    const files::AtLink atLink_;
    bool guarded_ = false;
    size_t readBound_ = 0;
    // What the file held when last read or written (its digest); writer thread once set.
    std::optional<std::string> known_;
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::optional<Job> pending_;
    bool busy_ = false;
    // Whether a thread is taking jobs; it ends when none is left.
    bool running_ = false;
    bool setAsideOwed_ = false;
    std::optional<std::string> lastError_;
    std::shared_ptr<Relay> relay_;
    std::thread thread_;
};

}  // namespace qv
