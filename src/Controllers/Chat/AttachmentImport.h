#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "Models/Attachment.h"
#include "Platform/Core/Cancellable.h"
#include "Platform/Core/Error.h"
#include "Platform/Core/Task.h"

namespace qv {

// Why a file was not attached, with the text shown under the composer.
struct AttachmentImportError {
    enum class Kind { TooLarge, Unsupported, TooMany, Other };

    Kind kind = Kind::Other;
    // The file's name for the first two kinds; the system's description for Other.
    std::string detail;

    static AttachmentImportError tooLarge(std::string filename);
    static AttachmentImportError unsupported(std::string filename);
    static AttachmentImportError tooMany();

    std::string message() const;

    bool operator==(const AttachmentImportError&) const = default;
};

// Reads picked files into attachments: images up to 10 MiB, text up to 1 MiB. The type comes
// from the file name, as the file picker's own filters see it.
struct AttachmentImport {
    AttachmentImport() = delete;

    static constexpr std::size_t kMaxAttachments = 5;
    static constexpr std::size_t kImageLimit = 10'485'760;
    static constexpr std::size_t kOtherLimit = 1'048'576;

    enum class Kind { Image, Text, Unsupported };

    // An image type wins over text (an SVG is both); an unknown type with a source-code
    // extension is text, since the type database does not know every language.
    static Kind classify(std::string_view contentType, std::string_view filename);
    // The content type's MIME type, or image/png and text/plain when it has none.
    static std::string mimeTypeFor(std::string_view contentType, Kind kind);
    static std::size_t limitFor(Kind kind) {
        return kind == Kind::Image ? kImageLimit : kOtherLimit;
    }

    // Reads one file without blocking the main loop. Only regular files are read, and never
    // more than the limit and one byte, so a huge or endless file cannot fill memory.
    // `beforeOpen` runs between the type check and the open (tests swap the file there).
    static Task<Result<Attachment, AttachmentImportError>> read(
        std::string path, Cancellable cancel = Cancellable(),
        std::function<void()> beforeOpen = {});
};

}  // namespace qv
