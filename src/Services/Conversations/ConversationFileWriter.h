#pragma once

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Models/SavedConversation.h"

namespace qv {

// Encodes and writes the conversation file on its own thread, so the main thread only hands
// over a list of shared, immutable conversations. Writes happen one at a time in the order
// submitted; a submission that is still waiting when a newer one arrives is dropped, so the
// newest list always ends up on disk, whole (atomic replace, 0600). Each conversation object is
// encoded once and its text reused while the same object stays in the list.
class ConversationFileWriter {
public:
    explicit ConversationFileWriter(std::filesystem::path file);
    // Writes what is still pending before it returns.
    ~ConversationFileWriter();
    ConversationFileWriter(const ConversationFileWriter&) = delete;
    ConversationFileWriter& operator=(const ConversationFileWriter&) = delete;

    // `setAsideFirst`: keep the file on disk (it could not be read) before replacing it.
    void submit(std::vector<std::shared_ptr<const SavedConversation>> list, bool setAsideFirst);

    // Blocks until everything submitted so far is written (or failed to be).
    void flush();

private:
    struct Job {
        std::vector<std::shared_ptr<const SavedConversation>> list;
        bool setAsideFirst = false;
    };
    struct Encoded {
        std::shared_ptr<const SavedConversation> conversation;
        std::string text;
    };

    void run();
    std::string encode(const std::vector<std::shared_ptr<const SavedConversation>>& list);

    const std::filesystem::path file_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::optional<Job> pending_;
    bool busy_ = false;
    bool stopping_ = false;
    bool setAsideOwed_ = false;
    // Touched only by the writer thread.
    std::unordered_map<const SavedConversation*, Encoded> cache_;
    std::thread thread_;
};

}  // namespace qv
