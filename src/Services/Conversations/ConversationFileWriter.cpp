#include "Services/Conversations/ConversationFileWriter.h"

#include <algorithm>
#include <utility>

namespace qv {

ConversationFileWriter::ConversationFileWriter(std::filesystem::path file, size_t maxBytes)
    : writer_(std::move(file), "conversations", maxBytes) {}

void ConversationFileWriter::submit(std::vector<std::shared_ptr<const SavedConversation>> list,
                                    bool setAsideFirst) {
    writer_.submit([this, list = std::move(list)] { return encode(list); }, setAsideFirst);
}

namespace {

// What closes a conversation's object after its messages, as SavedConversation::toJson() lays
// it out.
std::string tail(const SavedConversation& c) {
    return "],\"updatedAt\":" + dumpJson(Json(toReferenceSeconds(c.updatedAt))) + '}';
}

}  // namespace

ConversationFileWriter::Encoded ConversationFileWriter::encodeConversation(
    std::shared_ptr<const SavedConversation> conversation, Encoded* previous, bool mayTake) {
    const SavedConversation& c = *conversation;
    // The object as SavedConversation::toJson() lays it out, up to its messages.
    Json head = Json::object();
    head["id"] = c.id.str();
    if (c.workspaceID) head["workspaceID"] = c.workspaceID->str();
    head["title"] = c.title;
    std::string start = dumpJson(head);
    start.pop_back();
    start += ",\"messages\":[";

    // Messages are appended to a conversation far more often than changed: the leading ones
    // equal to the last version's keep their text.
    size_t kept = 0;
    if (previous) {
        const std::vector<ChatMessage>& before = previous->conversation->messages;
        const size_t most = std::min(before.size(), c.messages.size());
        while (kept < most && before[kept] == c.messages[kept]) ++kept;
    }
    Encoded encoded;
    const bool sameStart =
        previous && previous->text.compare(0, previous->messagesStart, start) == 0;
    if (kept > 0 && mayTake && sameStart) {
        // The version left behind gives its text up: growing it in place costs the messages
        // added, where a copy would cost the whole conversation again.
        encoded.text = std::move(previous->text);
        encoded.text.resize(previous->messageEnds[kept - 1]);
        encoded.messagesStart = previous->messagesStart;
        encoded.messageEnds = std::move(previous->messageEnds);
        encoded.messageEnds.resize(kept);
    } else {
        encoded.text = std::move(start);
        encoded.messagesStart = encoded.text.size();
        encoded.messageEnds.reserve(c.messages.size());
        if (kept > 0) {
            const size_t from = previous->messagesStart;
            encoded.text.append(previous->text, from, previous->messageEnds[kept - 1] - from);
            for (size_t i = 0; i < kept; ++i) {
                encoded.messageEnds.push_back(previous->messageEnds[i] - from +
                                              encoded.messagesStart);
            }
        }
    }
    for (size_t i = kept; i < c.messages.size(); ++i) {
        if (i > 0) encoded.text += ',';
        encoded.text += dumpJson(c.messages[i].toJson());
        encoded.messageEnds.push_back(encoded.text.size());
    }
    messagesEncoded_ += c.messages.size() - kept;
    encoded.conversation = std::move(conversation);
    return encoded;
}

std::string ConversationFileWriter::encode(
    const std::vector<std::shared_ptr<const SavedConversation>>& list) {
    std::unordered_set<const SavedConversation*> listed;
    for (const auto& conversation : list) listed.insert(conversation.get());
    // The versions encoded last, by conversation id, for the messages they share.
    std::unordered_map<Uuid, Encoded*> lastVersions;
    for (auto& [key, entry] : cache_) lastVersions.emplace(entry.conversation->id, &entry);

    std::unordered_map<const SavedConversation*, Encoded> next;
    next.reserve(list.size());
    // New objects first, while every earlier version is still in the cache to share from.
    for (const auto& conversation : list) {
        const SavedConversation* key = conversation.get();
        if (cache_.contains(key) || next.contains(key)) continue;
        auto last = lastVersions.find(conversation->id);
        Encoded* previous = last != lastVersions.end() ? last->second : nullptr;
        // A version no longer listed is dropped below; its text can move to its successor, once.
        const bool mayTake = previous && !listed.contains(previous->conversation.get());
        next.emplace(key, encodeConversation(conversation, previous, mayTake));
        if (mayTake) lastVersions.erase(last);
    }
    // Written in one piece: a text grown by doubling would leave its earlier sizes free.
    std::vector<std::string> tails;
    tails.reserve(list.size());
    size_t total = 2;
    for (const auto& conversation : list) {
        const SavedConversation* key = conversation.get();
        auto cached = cache_.find(key);
        if (cached != cache_.end() && !next.contains(key)) {
            next.emplace(key, std::move(cached->second));
        }
        tails.push_back(tail(*conversation));
        total += next.at(key).text.size() + tails.back().size() + 1;
    }
    cache_ = std::move(next);

    std::string out;
    out.reserve(total);
    out += '[';
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0) out += ',';
        out += cache_.at(list[i].get()).text;
        out += tails[i];
    }
    out += ']';
    return out;
}

}  // namespace qv
