#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Models/SavedConversation.h"

namespace qv {

// Reads the whole conversation file into shared, immutable conversations, newest first. A pure
// function of the file: it touches no store or GObject, so it may run on a worker thread.
class ConversationFileReader {
public:
    // Transcripts carry attachments, so the file may be large; beyond this it is treated as
    // unreadable (and kept aside) rather than read into memory. Its writer keeps to the same
    // bound, so it never writes a file this refuses.
    static constexpr size_t kMaxFileBytes = size_t{1} << 30;

    struct Contents {
        std::vector<std::shared_ptr<const SavedConversation>> conversations;
        // Why the file could not be read; unset when it was read or is missing.
        std::optional<std::string> unreadable;
    };

    static Contents read(const std::filesystem::path& file, size_t maxBytes = kMaxFileBytes);
};

}  // namespace qv
