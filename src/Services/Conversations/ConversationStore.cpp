#include "Services/Conversations/ConversationStore.h"

#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "Models/FastJsonParser.h"
#include "Models/LineFeeds.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/Files.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/Text.h"

namespace qv {

namespace {

// Transcripts carry attachments, so the file may be large; beyond this it is treated as
// unreadable (and kept aside) rather than read into memory.
constexpr size_t kMaxFileBytes = size_t{1} << 30;

constexpr size_t kTitleLength = 48;

// Blank when nothing but tabs and space separators, as line breaks do not count as blank here.
bool isBlankOfSpaces(std::string_view text) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        gunichar c = g_utf8_get_char_validated(p, end - p);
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

std::vector<ConversationRef>::iterator findById(std::vector<ConversationRef>& list,
                                                const Uuid& id) {
    return std::find_if(list.begin(), list.end(),
                        [&](const ConversationRef& c) { return c->id == id; });
}

}  // namespace

ConversationStore::ConversationStore(std::filesystem::path file)
    : file_(std::move(file)), writer_(file_) {
    if (int removed = files::removeStaleTemporaries(file_); removed > 0) {
        std::fprintf(stderr,
                     "conversations: removed %d temporary file(s) left by an interrupted save\n",
                     removed);
    }
    load();
}

std::optional<std::string> ConversationStore::lastError() const {
    if (auto failed = writer_.lastError()) return "Conversations could not be saved: " + *failed;
    return loadError_;
}

const std::filesystem::path& ConversationStore::fileURL() {
    static const std::filesystem::path file = paths::dataDir() / "conversations.json";
    return file;
}

void ConversationStore::load() {
    auto unreadable = [this](const std::string& why) {
        setAsideBeforeWrite_ = true;
        loadError_ = "Conversations could not be read: " + why;
        std::fprintf(stderr,
                     "conversations: %s; starting with none, the file is kept aside at the first "
                     "save\n",
                     why.c_str());
    };
    Result<int> opened = files::openRegular(file_);
    if (!opened) {
        if (opened.error().code != ErrorCode::NotFound) unreadable(opened.error().detail);
        return;
    }
    GError* error = nullptr;
    // Mapped rather than copied: the file is read once, straight from the page cache.
    GMappedFile* mapped = g_mapped_file_new_from_fd(*opened, FALSE, &error);
    ::close(*opened);
    if (mapped == nullptr) {
        unreadable(std::string("cannot read ") + file_.string() + ": " + error->message);
        g_error_free(error);
        return;
    }
    const size_t length = g_mapped_file_get_length(mapped);
    std::vector<ConversationRef> loaded;
    bool readable = false;
    if (length <= kMaxFileBytes) {
        const char* contents = g_mapped_file_get_contents(mapped);
        // One conversation's document at a time: the memory of each is reused for the next.
        readable = forEachArrayElement(
            std::string_view(contents != nullptr ? contents : "", length), [&](Json&& element) {
                std::optional<SavedConversation> conversation =
                    SavedConversation::fromJson(std::move(element));
                if (!conversation) {
                    return false;
                }
                loaded.push_back(
                    std::make_shared<const SavedConversation>(std::move(*conversation)));
                return true;
            });
    }
    g_mapped_file_unref(mapped);
    if (!readable) {
        // All or nothing: one record that cannot be read makes the file unreadable.
        unreadable(file_.string() + " is not a readable list of conversations");
        return;
    }
    std::stable_sort(loaded.begin(), loaded.end(),
                     [](const auto& a, const auto& b) { return a->updatedAt > b->updatedAt; });
    conversations_ = std::move(loaded);
}

std::string ConversationStore::derivedTitle(const std::vector<ChatMessage>& messages) {
    auto user = std::find_if(messages.begin(), messages.end(),
                             [](const ChatMessage& m) { return m.role == ChatRole::User; });
    if (user == messages.end()) {
        return "Conversation";
    }
    std::string_view line = user->text;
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

    auto updated = std::make_shared<SavedConversation>();
    auto existing = id ? findById(conversations_, *id) : conversations_.end();
    if (existing != conversations_.end()) {
        const SavedConversation& old = **existing;
        updated->id = old.id;
        updated->workspaceID = old.workspaceID;
        if (cleaned) {
            updated->title = std::move(*cleaned);
        } else if (isBlankOfSpaces(old.title)) {
            updated->title = derivedTitle(messages);
        } else {
            updated->title = old.title;
        }
        updated->messages = std::move(messages);
        updated->updatedAt = now();
        *existing = updated;
    } else {
        if (id) {
            updated->id = *id;
        }
        updated->workspaceID = workspaceID;
        updated->title = cleaned ? std::move(*cleaned) : derivedTitle(messages);
        updated->messages = std::move(messages);
        updated->updatedAt = now();
        conversations_.insert(conversations_.begin(), updated);
    }
    changed();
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
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a->updatedAt > b->updatedAt; });
    return out;
}

bool ConversationStore::rename(const Uuid& id, std::string_view title) {
    std::string trimmed = text::trim(title);
    if (trimmed.empty()) {
        return false;
    }
    auto existing = findById(conversations_, id);
    if (existing == conversations_.end()) {
        return false;
    }
    auto renamed = std::make_shared<SavedConversation>(**existing);
    renamed->title = std::move(trimmed);
    renamed->updatedAt = now();
    *existing = std::move(renamed);
    changed();
    return true;
}

void ConversationStore::remove(const Uuid& id) {
    std::erase_if(conversations_, [&](const ConversationRef& c) { return c->id == id; });
    changed();
}

void ConversationStore::persist() {
    writer_.submit(conversations_, setAsideBeforeWrite_);
    setAsideBeforeWrite_ = false;
}

void ConversationStore::flush() { writer_.flush(); }

void ConversationStore::changed() {
    persist();
    changed_.emit();
}

}  // namespace qv
