#include "Services/Conversations/ConversationFileReader.h"

#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "Models/FastJsonParser.h"
#include "Platform/Core/Files.h"

namespace qv {

ConversationFileReader::Contents ConversationFileReader::read(const std::filesystem::path& file,
                                                              size_t maxBytes) {
    Contents out;
    Result<int> opened = files::openRegular(file);
    if (!opened) {
        if (opened.error().code != ErrorCode::NotFound) out.unreadable = opened.error().detail;
        return out;
    }
    GError* error = nullptr;
    // Mapped rather than copied: the file is read once, straight from the page cache.
    GMappedFile* mapped = g_mapped_file_new_from_fd(*opened, FALSE, &error);
    ::close(*opened);
    if (mapped == nullptr) {
        out.unreadable = std::string("cannot read ") + file.string() + ": " + error->message;
        g_error_free(error);
        return out;
    }
    const size_t length = g_mapped_file_get_length(mapped);
    std::vector<std::shared_ptr<const SavedConversation>> loaded;
    bool readable = false;
    if (length <= maxBytes) {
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
        out.unreadable = file.string() + " is not a readable list of conversations";
        return out;
    }
    std::stable_sort(loaded.begin(), loaded.end(),
                     [](const auto& a, const auto& b) { return a->updatedAt > b->updatedAt; });
    out.conversations = std::move(loaded);
    return out;
}

}  // namespace qv
