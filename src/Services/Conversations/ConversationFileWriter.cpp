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

ConversationFileWriter::Encoded ConversationFileWriter::encodeConversation(
    std::shared_ptr<const SavedConversation> conversation, const Encoded* previous) {
    const SavedConversation& c = *conversation;
    // The object as SavedConversation::toJson() lays it out, written around its messages.
    Json head = Json::object();
    head["id"] = c.id.str();
    if (c.workspaceID) head["workspaceID"] = c.workspaceID->str();
    head["title"] = c.title;
    Encoded encoded;
    encoded.text = dumpJson(head);
    encoded.text.pop_back();
    encoded.text += ",\"messages\":[";
    encoded.messagesStart = encoded.text.size();

    // Messages are appended to a conversation far more often than changed: the leading ones
    // equal to the last version's keep their text.
    size_t kept = 0;
    if (previous) {
        const std::vector<ChatMessage>& before = previous->conversation->messages;
        const size_t most = std::min(before.size(), c.messages.size());
        while (kept < most && before[kept] == c.messages[kept]) ++kept;
    }
    encoded.messageEnds.reserve(c.messages.size());
    if (kept > 0) {
        const size_t from = previous->messagesStart;
        encoded.text.append(previous->text, from, previous->messageEnds[kept - 1] - from);
        for (size_t i = 0; i < kept; ++i) {
            encoded.messageEnds.push_back(previous->messageEnds[i] - from + encoded.messagesStart);
        }
    }
    for (size_t i = kept; i < c.messages.size(); ++i) {
        if (i > 0) encoded.text += ',';
        encoded.text += dumpJson(c.messages[i].toJson());
        encoded.messageEnds.push_back(encoded.text.size());
    }
    messagesEncoded_ += c.messages.size() - kept;
    encoded.text += "],\"updatedAt\":";
    encoded.text += dumpJson(Json(toReferenceSeconds(c.updatedAt)));
    encoded.text += '}';
    encoded.conversation = std::move(conversation);
    return encoded;
}

std::string ConversationFileWriter::encode(
    const std::vector<std::shared_ptr<const SavedConversation>>& list) {
    // The versions encoded last, by conversation id, for the messages they share.
    std::unordered_map<Uuid, const Encoded*> lastVersions;
    for (const auto& [key, entry] : cache_) lastVersions.emplace(entry.conversation->id, &entry);

    std::unordered_map<const SavedConversation*, Encoded> next;
    next.reserve(list.size());
    // New objects first, while every earlier version is still in the cache to share from.
    for (const auto& conversation : list) {
        const SavedConversation* key = conversation.get();
        if (cache_.contains(key) || next.contains(key)) continue;
        auto last = lastVersions.find(conversation->id);
        next.emplace(key, encodeConversation(conversation,
                                             last != lastVersions.end() ? last->second : nullptr));
    }
    size_t total = 2;
    for (const auto& conversation : list) {
        const SavedConversation* key = conversation.get();
        auto cached = cache_.find(key);
        if (cached != cache_.end() && !next.contains(key)) {
            next.emplace(key, std::move(cached->second));
        }
        total += next.at(key).text.size() + 1;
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
