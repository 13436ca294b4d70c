/*
 * Holds the saved conversations in memory as a list of shared objects and keeps one file in step
 * with it. Changes are made by the static apply functions and end in changed(), which hands the
 * list to the writer and then tells the listeners. A background read shares only a Loader with its
 * worker; waitUntilLoaded() takes the result out, whether the coroutine or a blocking caller gets
 * there first, and passes it to publish(). While loading_ is true the list is provisional: changes
 * are applied to it and also recorded, and publish() replays the record on the list read from the
 * file.
 */
#include "Services/Conversations/ConversationStore.h"

#include <glib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <utility>

#include "Models/LineFeeds.h"
#include "Platform/Core/Async.h"
#include "Platform/Core/Files.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/Text.h"

namespace qv {

namespace {

// Counted in graphemes by derivedTitle(), not in bytes, so the cut never splits a character.
constexpr size_t kTitleLength = 48;

// Blank when nothing but tabs and space separators, as line breaks do not count as blank here.
bool isBlankOfSpaces(std::string_view text) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        gunichar c = g_utf8_get_char_validated(p, end - p);
        // GLib returns -1 for invalid and -2 for incomplete UTF-8; either counts as content, so
        // applySave() keeps such a title.
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            return false;
        }
        if (c != '\t' && g_unichar_type(c) != G_UNICODE_SPACE_SEPARATOR) {
            return false;
        }
        p = g_utf8_next_char(p);
    }
    return true;
}

void removeStaleTemporaries(const std::filesystem::path& file) {
    if (int removed = files::removeStaleTemporaries(file); removed > 0) {
        std::fprintf(stderr,
                     "conversations: removed %d temporary file(s) left by an interrupted save\n",
                     removed);
    }
}

std::vector<ConversationRef>::iterator findById(std::vector<ConversationRef>& list,
                                                const Uuid& id) {
    return std::find_if(list.begin(), list.end(),
                        [&](const ConversationRef& c) { return c->id == id; });
}

}  // namespace

// The worker hands its result over here; `owner` is read and written on the main thread only.
struct ConversationStore::Loader {
    std::mutex mutex;
    std::condition_variable ready;
    // Empty until the worker has finished; this is what the wait in waitUntilLoaded() tests.
    std::optional<ConversationFileReader::Contents> contents;
    ConversationStore* owner = nullptr;
};

ConversationStore::ConversationStore(std::filesystem::path file, Load load, size_t maxFileBytes)
    : file_(std::move(file)), maxFileBytes_(maxFileBytes), writer_(file_, maxFileBytes) {
    switch (load) {
        case Load::Now:
            // Nothing has been submitted to writer_ yet, so no temporary found here can belong to
            // a save of this store.
            removeStaleTemporaries(file_);
            publish(ConversationFileReader::read(file_, maxFileBytes_));
            break;
        case Load::InBackground:
        case Load::WhenAsked:
            // Must be set before startLoading(), which does nothing when no load is pending.
            loading_ = true;
            loader_ = std::make_shared<Loader>();
            loader_->owner = this;
            if (load == Load::InBackground) startLoading();
            break;
    }
}

void ConversationStore::startLoading() {
    if (!loading_ || readStarted_) return;
    readStarted_ = true;
    // The coroutine gets copies and a share of the loader, never the store itself, so it can
    // outlive the store.
    detach(readInBackground(loader_, file_, maxFileBytes_));
}

ConversationStore::~ConversationStore() {
    if (loader_) {
        // The worker must not outlive the changes it would lose; reading on costs only time.
        // Nobody is told: the listeners may be going too.
        changed_.clear();
        loaded_.clear();
        // Keeps publish() from emitting the writer's outcome signal for an unreadable file.
        announceLoadError_ = false;
        // Publishing here submits the changes recorded during the load; writer_ is destroyed after
        // this body and writes them out.
        waitUntilLoaded();
        // The coroutine may resume after the store is gone; the null owner tells it to leave the
        // store alone.
        loader_->owner = nullptr;
    }
}

Task<void> ConversationStore::readInBackground(std::shared_ptr<Loader> loader,
                                               std::filesystem::path file, size_t maxBytes) {
    // Nothing writes the file before the read is published, so the temporaries can go here too.
    Task<void> reading = runInThread([loader, file, maxBytes] {
        removeStaleTemporaries(file);
        ConversationFileReader::Contents contents = ConversationFileReader::read(file, maxBytes);
        // Taken only after the read, so the lock is held just for the handover.
        std::lock_guard lock(loader->mutex);
        loader->contents = std::move(contents);
        loader->ready.notify_all();
    });
    co_await std::move(reading);
    // Does nothing if a blocking caller has already published the result, as loading_ is false by
    // then.
    if (loader->owner != nullptr) loader->owner->waitUntilLoaded();
}

void ConversationStore::waitUntilLoaded() {
    if (!loading_) return;
    // With Load::WhenAsked the read may not have begun, and the wait below would then never end.
    startLoading();
    ConversationFileReader::Contents contents;
    {
        std::unique_lock lock(loader_->mutex);
        // The predicate also covers a worker that finished before this wait began, whose
        // notification nobody heard.
        loader_->ready.wait(lock, [this] { return loader_->contents.has_value(); });
        contents = std::move(*loader_->contents);
        loader_->contents.reset();
    }
    // Cleared before publish(), whose persist() would otherwise only set persistWanted_ again and
    // write nothing.
    loading_ = false;
    publish(std::move(contents));
}

std::optional<std::string> ConversationStore::lastError() const {
    // A failed write hides a load error, which shows again once the writer reports none, as
    // loadError_ is never cleared.
    if (auto failed = writer_.lastError()) return "Conversations could not be saved: " + *failed;
    return loadError_;
}

const std::filesystem::path& ConversationStore::fileURL() {
    static const std::filesystem::path file = paths::dataDir() / "conversations.json";
    return file;
}

void ConversationStore::publish(ConversationFileReader::Contents contents) {
    if (contents.unreadable) {
        setAsideBeforeWrite_ = true;
        loadError_ = "Conversations could not be read: " + *contents.unreadable;
        std::fprintf(stderr,
                     "conversations: %s; starting with none, the file is kept aside at the first "
                     "save\n",
                     contents.unreadable->c_str());
    }
    std::vector<ConversationRef> list = std::move(contents.conversations);
    // Replaying can give another order than the provisional list. With A and B in the file, saving
    // new C and then A during the load shows A, C; the replay puts C in front and updates A in
    // place, giving C, A, B.
    for (Change& change : changesWhileLoading_) {
        switch (change.kind) {
            case Change::Kind::Save:
                applySave(list, std::move(change.title), std::move(change.messages),
                          change.workspaceID, change.id, change.at);
                break;
            case Change::Kind::Rename:
                // rename() records a title with each Rename, so the optional is set here.
                applyRename(list, change.id, std::move(*change.title), change.at);
                break;
            case Change::Kind::Remove:
                applyRemove(list, change.id);
                break;
        }
    }
    // Worked out before both are reset below.
    const bool changedMeanwhile = !changesWhileLoading_.empty() || persistWanted_;
    changesWhileLoading_.clear();
    persistWanted_ = false;
    conversations_ = std::move(list);
    // Without a loader this runs inside the constructor, where nobody can have connected to a
    // signal and no change can be waiting.
    if (!loader_) return;
    if (changedMeanwhile) persist();
    changed_.emit();
    loaded_.emit();
    if (contents.unreadable && announceLoadError_) writer_.signalOutcome().emit();
}

std::string ConversationStore::derivedTitle(const std::vector<ChatMessage>& messages) {
    auto user = std::find_if(messages.begin(), messages.end(),
                             [](const ChatMessage& m) { return m.role == ChatRole::User; });
    if (user == messages.end()) {
        return "Conversation";
    }
    std::string_view line = user->text;
    // The search stops at the first piece that is not empty, even one of spaces only, which then
    // trims to nothing and gives "Conversation".
    for (std::string_view piece : splitAtLineFeeds(user->text)) {
        if (!piece.empty()) {
            line = piece;
            break;
        }
    }
    std::string trimmed = text::trim(line);
    if (trimmed.empty()) {
        return "Conversation";
    }
    return text::graphemePrefix(trimmed, kTitleLength);
}

ConversationRef ConversationStore::save(std::optional<std::string> title,
                                        std::vector<ChatMessage> messages,
                                        std::optional<Uuid> workspaceID, std::optional<Uuid> id) {
    if (messages.empty()) {
        return nullptr;
    }
    std::optional<std::string> cleaned;
    if (title) {
        std::string trimmed = text::trim(*title);
        if (!trimmed.empty()) {
            cleaned = std::move(trimmed);
        }
    }

    // The id and time are fixed once, so the replay in publish() yields the same conversation as
    // the provisional one returned here.
    const Uuid target = id ? *id : Uuid::generate();
    const Date at = now();
    if (loading_) {
        // Copies the title and messages, since the originals are moved into applySave() below.
        changesWhileLoading_.push_back(
            Change{Change::Kind::Save, target, cleaned, messages, workspaceID, at});
    }
    ConversationRef saved =
        applySave(conversations_, std::move(cleaned), std::move(messages), workspaceID, target, at);
    changed();
    return saved;
}

ConversationRef ConversationStore::applySave(std::vector<ConversationRef>& list,
                                             std::optional<std::string> title,
                                             std::vector<ChatMessage> messages,
                                             std::optional<Uuid> workspaceID, const Uuid& id,
                                             Date at) {
    // A stored conversation is replaced by a new object, never altered, because the writer thread
    // and earlier callers may still hold the old one.
    auto updated = std::make_shared<SavedConversation>();
    auto existing = findById(list, id);
    if (existing != list.end()) {
        const SavedConversation& old = **existing;
        updated->id = old.id;
        updated->workspaceID = old.workspaceID;
        if (title) {
            updated->title = std::move(*title);
        } else if (isBlankOfSpaces(old.title)) {
            // Must come before the messages are moved out below.
            updated->title = derivedTitle(messages);
        } else {
            updated->title = old.title;
        }
        updated->messages = std::move(messages);
        updated->updatedAt = at;
        *existing = updated;
    } else {
        updated->id = id;
        updated->workspaceID = workspaceID;
        updated->title = title ? std::move(*title) : derivedTitle(messages);
        updated->messages = std::move(messages);
        updated->updatedAt = at;
        list.insert(list.begin(), updated);
    }
    return updated;
}

ConversationRef ConversationStore::conversation(const Uuid& id) const {
    for (const ConversationRef& c : conversations_) {
        if (c->id == id) {
            return c;
        }
    }
    return nullptr;
}

std::vector<ConversationRef> ConversationStore::list(const std::optional<Uuid>& workspaceID) const {
    std::vector<ConversationRef> out;
    for (const ConversationRef& c : conversations_) {
        if (c->workspaceID == workspaceID) {
            out.push_back(c);
        }
    }
    // Sorts a copy of the references, so conversations_ keeps its own order.
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a->updatedAt > b->updatedAt; });
    return out;
}

bool ConversationStore::rename(const Uuid& id, std::string_view title) {
    std::string trimmed = text::trim(title);
    if (trimmed.empty()) {
        return false;
    }
    const Date at = now();
    // Only a rename that succeeds on the provisional list is recorded; one that returns false now
    // is not applied later either.
    if (loading_ && findById(conversations_, id) != conversations_.end()) {
        changesWhileLoading_.push_back(Change{Change::Kind::Rename, id, trimmed, {}, {}, at});
    }
    if (!applyRename(conversations_, id, std::move(trimmed), at)) {
        return false;
    }
    changed();
    return true;
}

bool ConversationStore::applyRename(std::vector<ConversationRef>& list, const Uuid& id,
                                    std::string title, Date at) {
    auto existing = findById(list, id);
    if (existing == list.end()) {
        return false;
    }
    auto renamed = std::make_shared<SavedConversation>(**existing);
    renamed->title = std::move(title);
    renamed->updatedAt = at;
    *existing = std::move(renamed);
    return true;
}

void ConversationStore::remove(const Uuid& id) {
    // Recorded even when the provisional list lacks the id, since the file being read may hold it.
    if (loading_) {
        changesWhileLoading_.push_back(Change{Change::Kind::Remove, id, {}, {}, {}, now()});
    }
    applyRemove(conversations_, id);
    changed();
}

void ConversationStore::applyRemove(std::vector<ConversationRef>& list, const Uuid& id) {
    std::erase_if(list, [&](const ConversationRef& c) { return c->id == id; });
}

void ConversationStore::persist() {
    // The list is not whole yet; it is written as soon as it is.
    if (loading_) {
        persistWanted_ = true;
        return;
    }
    // The writer gets its own copy of the list, but the conversations are shared, so later changes
    // here do not reach it.
    writer_.submit(conversations_, setAsideBeforeWrite_);
    // The unreadable file is set aside once; later saves replace what this store wrote.
    setAsideBeforeWrite_ = false;
}

void ConversationStore::flush() {
    // Comes first because publishing may submit a write, which the writer's flush then waits for.
    waitUntilLoaded();
    writer_.flush();
}

void ConversationStore::changed() {
    // Submitted before the signal, so a listener that calls flush() gets this change written too.
    persist();
    changed_.emit();
}

}  // namespace qv
