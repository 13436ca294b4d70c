#include "Services/Conversations/ConversationFileWriter.h"

#include <utility>

#include "Platform/Core/Files.h"
#include "Platform/Core/StoreFiles.h"

namespace qv {

ConversationFileWriter::ConversationFileWriter(std::filesystem::path file)
    : file_(std::move(file)), thread_([this] { run(); }) {}

ConversationFileWriter::~ConversationFileWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void ConversationFileWriter::submit(std::vector<std::shared_ptr<const SavedConversation>> list,
                                    bool setAsideFirst) {
    {
        std::lock_guard lock(mutex_);
        // A dropped job's duty to set the old file aside passes on to the next one.
        setAsideOwed_ = setAsideOwed_ || setAsideFirst;
        pending_ = Job{std::move(list), setAsideOwed_};
    }
    wake_.notify_one();
}

void ConversationFileWriter::flush() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !pending_ && !busy_; });
}

void ConversationFileWriter::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return pending_ || stopping_; });
            if (!pending_) {
                return;
            }
            job = std::move(*pending_);
            pending_.reset();
            setAsideOwed_ = false;
            busy_ = true;
        }
        const std::string text = encode(job.list);
        if (job.setAsideFirst) {
            setAsideUnreadableFile(file_);
        }
        (void)files::writeAtomic(file_, text, 0600);
        {
            std::lock_guard lock(mutex_);
            busy_ = false;
        }
        idle_.notify_all();
    }
}

std::string ConversationFileWriter::encode(
    const std::vector<std::shared_ptr<const SavedConversation>>& list) {
    std::unordered_map<const SavedConversation*, Encoded> next;
    next.reserve(list.size());
    size_t total = 2;
    for (const auto& conversation : list) {
        const SavedConversation* key = conversation.get();
        if (next.contains(key)) {
            continue;
        }
        auto cached = cache_.find(key);
        if (cached != cache_.end()) {
            total += cached->second.text.size() + 1;
            next.emplace(key, std::move(cached->second));
        } else {
            std::string text = dumpJson(conversation->toJson());
            total += text.size() + 1;
            next.emplace(key, Encoded{conversation, std::move(text)});
        }
    }
    cache_ = std::move(next);

    std::string out;
    out.reserve(total);
    out += '[';
    bool first = true;
    for (const auto& conversation : list) {
        if (!first) {
            out += ',';
        }
        first = false;
        out += cache_.at(conversation.get()).text;
    }
    out += ']';
    return out;
}

}  // namespace qv
