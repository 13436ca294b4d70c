#include "Services/Conversations/ConversationFileWriter.h"

#include <utility>

namespace qv {

ConversationFileWriter::ConversationFileWriter(std::filesystem::path file, size_t maxBytes)
    : writer_(std::move(file), "conversations", maxBytes) {}

void ConversationFileWriter::submit(std::vector<std::shared_ptr<const SavedConversation>> list,
                                    bool setAsideFirst) {
    writer_.submit([this, list = std::move(list)] { return encode(list); }, setAsideFirst);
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
