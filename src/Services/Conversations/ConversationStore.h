#pragma once

#include <sigc++/signal.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Models/ChatMessage.h"
#include "Models/SavedConversation.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/Task.h"
#include "Platform/Core/Uuid.h"
#include "Services/Conversations/ConversationFileReader.h"
#include "Services/Conversations/ConversationFileWriter.h"

namespace qv {

// Every saved conversation, kept in one JSON file (an array, newest first when loaded). Main
// thread only.
//
// After each change the whole list is handed to a background writer, which encodes it and
// replaces the file atomically; the newest list always wins. Call `flush()` where the file must
// be on disk before going on (at shutdown).
//
// The file may be read on a worker thread so that a long history does not hold up the first
// frame. Until it is read, `conversations()` holds only what was saved meanwhile and nothing is
// written; changes made meanwhile are then applied again on the list read, in order, and the
// whole list is written once, so a save made during the load loses nothing on either side.
class ConversationStore {
public:
    // `WhenAsked` reads on a worker too, but starts only at `startLoading()`, or when something
    // must wait for the list (`waitUntilLoaded()`, `flush()`, the store going away): the program
    // starts it once the first frame is painted, which the history does not appear in.
    enum class Load { Now, InBackground, WhenAsked };

    // A missing or unreadable file gives an empty list and is not written until the first change
    // (an unreadable one is then kept as a copy first).
    // `maxFileBytes` bounds the file for reading and writing alike: a save that would make it
    // longer fails (lastError()) and leaves the file on disk as it was.
    explicit ConversationStore(std::filesystem::path file, Load load = Load::Now,
                               size_t maxFileBytes = ConversationFileReader::kMaxFileBytes);
    // Waits for a background read still running, and writes the changes made meanwhile.
    ~ConversationStore();
    ConversationStore(const ConversationStore&) = delete;
    ConversationStore& operator=(const ConversationStore&) = delete;

    // True from construction until the file has been read (background loading only).
    bool loading() const { return loading_; }
    // Starts the background read unless it has started or the file is read.
    void startLoading();
    // Emitted once, on the main loop, when a background read has been published (after
    // `signalChanged()`).
    sigc::signal<void()>& signalLoaded() { return loaded_; }
    // Blocks until a background read is done and publishes it at once.
    void waitUntilLoaded();

    // "conversations.json" in the data folder, worked out (and the folder created) once.
    static const std::filesystem::path& fileURL();

    const std::vector<ConversationRef>& conversations() const { return conversations_; }

    // Emitted after every change of `conversations()`.
    sigc::signal<void()>& signalChanged() { return changed_; }

    // Stores a transcript. With the id of a stored conversation, updates it in place (its site
    // and position stay; the title changes only to a non-blank given title, or to a derived one
    // when the stored title is blank). Otherwise inserts a new conversation at the front under
    // `id` (or a fresh id). Returns nullptr, changing nothing, when `messages` is empty.
    ConversationRef save(std::optional<std::string> title, std::vector<ChatMessage> messages,
                         std::optional<Uuid> workspaceID, std::optional<Uuid> id);

    // The first conversation with that id, or nullptr.
    ConversationRef conversation(const Uuid& id) const;

    // The conversations of one site (or, for nullopt, those without a site), newest
    // `updatedAt` first, equal times in list order.
    std::vector<ConversationRef> list(const std::optional<Uuid>& workspaceID) const;

    // Sets a trimmed, non-blank title and stamps `updatedAt`; false when the title is blank or
    // no conversation has that id. The list is not re-sorted.
    bool rename(const Uuid& id, std::string_view title);

    // Removes every conversation with that id and writes the file, also when none matched.
    void remove(const Uuid& id);

    // Writes the whole list as it is now (during a background read: as soon as it is done).
    void persist();

    // Blocks until every change so far is on disk (or its write failed), waiting for a background
    // read first.
    void flush();

    // Why the file could not be written (the last write failed) or read at start, for the
    // window to show; nothing when all is well. Each failure also prints one line on stderr.
    std::optional<std::string> lastError() const;
    // Emitted on the main loop when `lastError()` may have changed.
    sigc::signal<void()>& signalError() { return writer_.signalOutcome(); }

    // The title for a transcript without one: the first non-empty line of the first user
    // message, trimmed, cut to 48 characters; "Conversation" when there is none.
    static std::string derivedTitle(const std::vector<ChatMessage>& messages);

private:
    // A change made while the file was still being read, to be made again on the list read.
    struct Change {
        enum class Kind { Save, Rename, Remove };
        Kind kind;
        Uuid id;
        std::optional<std::string> title;
        std::vector<ChatMessage> messages;
        std::optional<Uuid> workspaceID;
        Date at;
    };
    struct Loader;

    static Task<void> readInBackground(std::shared_ptr<Loader> loader, std::filesystem::path file,
                                       size_t maxBytes);
    void publish(ConversationFileReader::Contents contents);
    static ConversationRef applySave(std::vector<ConversationRef>& list,
                                     std::optional<std::string> title,
                                     std::vector<ChatMessage> messages,
                                     std::optional<Uuid> workspaceID, const Uuid& id, Date at);
    static bool applyRename(std::vector<ConversationRef>& list, const Uuid& id, std::string title,
                            Date at);
    static void applyRemove(std::vector<ConversationRef>& list, const Uuid& id);
    void changed();

    std::filesystem::path file_;
    size_t maxFileBytes_;
    std::vector<ConversationRef> conversations_;
    sigc::signal<void()> changed_;
    sigc::signal<void()> loaded_;
    bool loading_ = false;
    bool readStarted_ = false;
    std::shared_ptr<Loader> loader_;
    std::vector<Change> changesWhileLoading_;
    bool persistWanted_ = false;
    bool announceLoadError_ = true;
    bool setAsideBeforeWrite_ = false;
    std::optional<std::string> loadError_;
    ConversationFileWriter writer_;
};

}  // namespace qv
