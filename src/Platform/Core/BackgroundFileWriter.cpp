#include "Platform/Core/BackgroundFileWriter.h"

#include <glib.h>
#include <pthread.h>

#include <cstdio>
#include <string>
#include <utility>

#include "Platform/Core/Files.h"
#include "Platform/Core/HeapTrim.h"
#include "Platform/Core/StoreFiles.h"

namespace qv {

namespace {

// Past this, what making a text left free is given back to the system after the write.
constexpr size_t kLargeTextBytes = 1u << 20;

}  // namespace

// Carries outcomes to the main loop; outlives the writer while a report is on its way.
struct BackgroundFileWriter::Relay {
    sigc::signal<void()> outcome;
    sigc::signal<void()> settled;
    bool alive = true;  // main thread only
};

BackgroundFileWriter::BackgroundFileWriter(std::filesystem::path file, std::string label,
                                           size_t maxBytes, files::AtLink atLink)
    : file_(std::move(file)),
      label_(std::move(label)),
      maxBytes_(maxBytes),
      atLink_(atLink),
      relay_(std::make_shared<Relay>()) {}

void BackgroundFileWriter::guardOutsideEdits(std::optional<std::string> readDigest,
                                             size_t readBound) {
    std::lock_guard lock(mutex_);
    guarded_ = true;
    readBound_ = readBound;
    known_ = std::move(readDigest);
}

std::string BackgroundFileWriter::digestOf(std::string_view content) {
    gchar* hex = g_compute_checksum_for_data(
        G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(content.data()), content.size());
    std::string out = hex;
    g_free(hex);
    return out;
}

std::optional<std::string> BackgroundFileWriter::write(const std::string& text,
                                                       bool setAsideFirst) {
    bool guarded = false;
    size_t bound = 0;
    {
        std::lock_guard lock(mutex_);
        guarded = guarded_;
        bound = readBound_;
    }
    std::optional<std::string> textDigest;
    if (guarded) {
        // What the file holds now, read as the file's own reader reads it: a file that cannot
        // be read counts as no file, as it did when it was read last.
        auto now = files::read(file_, bound);
        const std::optional<std::string> onDisk =
            now ? std::optional<std::string>(digestOf(*now)) : std::nullopt;
        textDigest = digestOf(text);
        if (onDisk && onDisk == textDigest) {
            known_ = onDisk;
            return std::nullopt;
        }
        // A file removed meanwhile holds no edit to lose.
        if (onDisk && onDisk != known_) {
            return file_.filename().string() +
                   " was changed by another program after Quorvane read it; it is left as it "
                   "is (restart Quorvane to load it)";
        }
    }
    if (setAsideFirst) {
        if (auto kept = setAsideUnreadableFile(file_)) {
            std::fprintf(stderr, "%s: kept the unreadable file as %s\n", label_.c_str(),
                         kept->c_str());
        }
    }
    auto written = atLink_ == files::AtLink::WriteThrough
                       ? files::writeAtomicThroughLink(file_, text, 0600)
                       : files::writeAtomic(file_, text, 0600);
    if (!written) return written.error().detail;
    if (guarded) known_ = textDigest;
    return std::nullopt;
}

BackgroundFileWriter::~BackgroundFileWriter() {
    // The thread, if one runs, writes what is pending and then ends.
    std::thread last;
    {
        std::lock_guard lock(mutex_);
        last = std::move(thread_);
    }
    if (last.joinable()) last.join();
    relay_->alive = false;
}

void BackgroundFileWriter::submit(Produce produce, bool setAsideFirst) {
    std::lock_guard lock(mutex_);
    // A dropped job's duty to set the old file aside passes on to the next one.
    setAsideOwed_ = setAsideOwed_ || setAsideFirst;
    pending_ = Job{std::move(produce), setAsideOwed_};
    if (!running_) {
        // The thread that took the last job no longer needs the lock: it has ended or is ending.
        if (thread_.joinable()) thread_.join();
        thread_ = std::thread([this] { run(); });
        running_ = true;
    }
}

void BackgroundFileWriter::flush() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !pending_ && !busy_; });
}

std::optional<std::string> BackgroundFileWriter::lastError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

sigc::signal<void()>& BackgroundFileWriter::signalOutcome() { return relay_->outcome; }

bool BackgroundFileWriter::writing() const {
    std::lock_guard lock(mutex_);
    return pending_.has_value() || busy_;
}

sigc::signal<void()>& BackgroundFileWriter::signalSettled() { return relay_->settled; }

void BackgroundFileWriter::run() {
    pthread_setname_np(pthread_self(), "qv-file-writer");
    for (;;) {
        Job job;
        {
            std::lock_guard lock(mutex_);
            if (!pending_) {
                running_ = false;
                return;
            }
            job = std::move(*pending_);
            pending_.reset();
            setAsideOwed_ = false;
            busy_ = true;
        }
        std::string text = job.produce();
        // What the text was made from is not needed for writing it.
        job.produce = nullptr;
        std::optional<std::string> outcome;
        if (text.size() > maxBytes_) {
            // Its reader would refuse the file at the next start and begin with nothing.
            outcome = "cannot write " + file_.string() + ": it would take " +
                      std::to_string(text.size()) + " bytes, more than the " +
                      std::to_string(maxBytes_) + " it may hold";
        } else {
            outcome = write(text, job.setAsideFirst);
        }
        // Making a large text leaves as much again free in the heap, which the allocator would
        // keep for the rest of the run; a file saved again and again reuses it meanwhile.
        const bool large = text.size() >= kLargeTextBytes;
        std::string().swap(text);
        if (large) releaseFreeHeapWhenQuiet();
        bool changed = false;
        bool settled = false;
        {
            std::lock_guard lock(mutex_);
            changed = outcome != lastError_;
            lastError_ = outcome;
            busy_ = false;
            settled = !pending_;
        }
        if (changed && outcome) {
            std::fprintf(stderr, "%s: %s; the previous file is unchanged\n", label_.c_str(),
                         outcome->c_str());
        }
        if (changed || settled) {
            struct Report {
                std::shared_ptr<Relay> relay;
                bool changed;
                bool settled;
            };
            g_idle_add_full(
                G_PRIORITY_DEFAULT,
                [](gpointer data) -> gboolean {
                    const auto& report = *static_cast<Report*>(data);
                    if (report.relay->alive && report.changed) report.relay->outcome.emit();
                    if (report.relay->alive && report.settled) report.relay->settled.emit();
                    return G_SOURCE_REMOVE;
                },
                new Report{relay_, changed, settled},
                [](gpointer data) { delete static_cast<Report*>(data); });
        }
        idle_.notify_all();
    }
}

}  // namespace qv
