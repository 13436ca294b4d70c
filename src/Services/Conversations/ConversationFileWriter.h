#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Models/SavedConversation.h"
#include "Platform/Core/BackgroundFileWriter.h"
#include "Services/Conversations/ConversationFileReader.h"

namespace qv {

// Encodes and writes the conversation file on its own thread (a BackgroundFileWriter), so the
// main thread only hands over a list of shared, immutable conversations; the newest list always
// ends up on disk, whole. Each conversation object is encoded once and its text reused while the
// same object stays in the list; a new version of a conversation reuses the text of the messages
// it shares with the version before, so a save costs the messages added, not the conversation.
class ConversationFileWriter {
public:
    // A list whose file would be longer than `maxBytes` is not written (see lastError()).
    explicit ConversationFileWriter(std::filesystem::path file,
                                    size_t maxBytes = ConversationFileReader::kMaxFileBytes);
    // Writes what is still pending before it returns.
    ~ConversationFileWriter() = default;
    ConversationFileWriter(const ConversationFileWriter&) = delete;
    ConversationFileWriter& operator=(const ConversationFileWriter&) = delete;

    // `setAsideFirst`: keep the file on disk (it could not be read) before replacing it.
    void submit(std::vector<std::shared_ptr<const SavedConversation>> list, bool setAsideFirst);

    // Blocks until everything submitted so far is written (or failed to be).
    void flush() { writer_.flush(); }

    std::optional<std::string> lastError() const { return writer_.lastError(); }
    sigc::signal<void()>& signalOutcome() { return writer_.signalOutcome(); }

    // Messages encoded since the start, for the tests that hold a save to what it adds. Any
    // thread.
    size_t messagesEncoded() const { return messagesEncoded_; }

private:
    struct Encoded {
        std::shared_ptr<const SavedConversation> conversation;
        // The object up to and with its last message; what closes it is written with the file.
        std::string text;
        // Where the messages' part of `text` starts, and where each message's text ends.
        size_t messagesStart = 0;
        std::vector<size_t> messageEnds;
    };

    std::string encode(const std::vector<std::shared_ptr<const SavedConversation>>& list);
    // `previous`: the version of the same conversation encoded last, or nullptr; with
    // `mayTake`, its text and offsets may be moved out.
    Encoded encodeConversation(std::shared_ptr<const SavedConversation> conversation,
                               Encoded* previous, bool mayTake);

    // Touched only by the writer thread.
    std::unordered_map<const SavedConversation*, Encoded> cache_;
    std::atomic<size_t> messagesEncoded_{0};
    // Last, so its thread stops before the cache goes.
    BackgroundFileWriter writer_;
};

}  // namespace qv
