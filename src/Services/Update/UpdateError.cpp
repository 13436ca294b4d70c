/*
 * Turns an update failure into the sentence shown to the user; an unpacking failure also carries
 * the unpacker's explanation, unless trimming leaves nothing of it.
 */
#include "Services/Update/UpdateError.h"

#include "Platform/Core/Text.h"

namespace qv {

std::string userMessage(UpdateError error, std::string_view extractMessage) {
    switch (error) {
        case UpdateError::ExtractFailed: {
            std::string trimmed = text::trim(extractMessage);
            if (trimmed.empty()) return "Could not unpack the update.";
            return "Could not unpack the update: " + trimmed;
        }
        case UpdateError::DownloadFailed:
            return "The update download failed.";
    }
    return "The update download failed.";
}

}  // namespace qv
