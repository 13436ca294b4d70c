/*
 * Turns a file path into an attachment in two stages. An asynchronous query gets the type and
 * size, which is enough to refuse many files without opening them; then a worker thread opens and
 * reads the file. The kind found by classify() decides both the size limit and the fallback MIME
 * type. Type and size are tested again on what was really opened, since the file can change
 * between the stages. Failures are returned as AttachmentImportError values whose message() is
 * ready to show.
 */
#include "Controllers/Chat/AttachmentImport.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <utility>

#include "Platform/Core/Async.h"
#include "Platform/Core/GObjectPtr.h"
#include "Platform/Core/Text.h"

namespace qv {

namespace {

// Source files the type database leaves as unknown bytes (.tsx, .swift, ...).
constexpr std::array<std::string_view, 34> kSourceExtensions{
    "astro", "c",    "cc",     "cjs",    "cpp",  "cs",  "cts", "go",  "h",    "hbs", "hpp", "java",
    "jsx",   "kt",   "less",   "liquid", "lua",  "mdx", "mjs", "mts", "njk",  "php", "rb",  "rs",
    "sass",  "scss", "svelte", "swift",  "toml", "ts",  "tsx", "vue", "yaml", "yml",
};

// The extension comes back in lower case and without its dot, to match the table: "src/App.TSX"
// gives "tsx" and "a.tar.gz" gives "gz". A name whose only dot comes first, such as ".env", has
// none, and neither has "name.".
std::string extensionOf(std::string_view filename) {
    std::string_view name = filename;
    if (std::size_t slash = name.rfind('/'); slash != std::string_view::npos) {
        name = name.substr(slash + 1);
    }
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return {};
    }
    return text::toLower(name.substr(dot + 1));
}

// A path ending in a slash has an empty last component; the whole path is used then, so an error
// message still names something.
std::string lastComponent(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    return name.empty() ? path : name;
}

// At most one of notRegular and error is set. After a failed read, data may still hold the bytes
// that came before it, so error must be checked before data is used.
struct FileRead {
    std::string data;
    bool notRegular = false;
    int error = 0;
};

// Worker thread. As the stores open their files: without waiting for a FIFO's writer, and only
// a regular file is read, never more than limit + 1 bytes, so a file that grew is still caught.
FileRead readRegular(const std::string& path, std::size_t limit) {
    FileRead out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        out.error = errno;
        return out;
    }
    // Asks about the open descriptor, not the path, so the file tested is the very one that is
    // read. A failed fstat also counts as not regular.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        out.notRegular = true;
        ::close(fd);
        return out;
    }
    char buffer[64 * 1024];
    while (out.data.size() <= limit) {
        // The loop condition keeps this at 1 or more. With a limit of 1,048,576 and exactly that
        // many bytes read, it asks for one more: end of file leaves the size at the limit, while
        // another byte makes it 1,048,577 and ends the loop.
        const std::size_t want = std::min(sizeof buffer, limit + 1 - out.data.size());
        const ssize_t n = ::read(fd, buffer, want);
        // A signal broke in before any byte was read, so trying again loses nothing.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            out.error = errno;
            break;
        }
        if (n == 0) break;
        out.data.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

// Takes over the error and frees it on return; a null error gives an empty description.
AttachmentImportError systemError(GError* error) {
    AttachmentImportError out;
    out.kind = AttachmentImportError::Kind::Other;
    gobj::ErrorPtr owned(error);
    out.detail = owned && owned->message != nullptr ? owned->message : "";
    return out;
}

}  // namespace

AttachmentImportError AttachmentImportError::tooLarge(std::string filename) {
    return {Kind::TooLarge, std::move(filename)};
}

AttachmentImportError AttachmentImportError::unsupported(std::string filename) {
    return {Kind::Unsupported, std::move(filename)};
}

AttachmentImportError AttachmentImportError::tooMany() { return {Kind::TooMany, {}}; }

std::string AttachmentImportError::message() const {
    switch (kind) {
        case Kind::TooLarge:
            return detail + " is too large.";
        case Kind::Unsupported:
            return detail + " is not a supported image or text file.";
        case Kind::TooMany:
            return "You can attach up to 5 files.";
        case Kind::Other:
            return detail;
    }
    return detail;
}

AttachmentImport::Kind AttachmentImport::classify(std::string_view contentType,
                                                  std::string_view filename) {
    if (!contentType.empty()) {
        const std::string type(contentType);
        if (g_content_type_is_a(type.c_str(), "image/*")) {
            return Kind::Image;
        }
        if (g_content_type_is_a(type.c_str(), "text/plain")) {
            return Kind::Text;
        }
        // A known type that is neither image nor text, such as a PDF, is refused here. The
        // extension table is consulted only when the type is empty or unknown, so it cannot
        // override the type database.
        if (!g_content_type_is_unknown(type.c_str())) {
            return Kind::Unsupported;
        }
    }
    const std::string extension = extensionOf(filename);
    if (std::find(kSourceExtensions.begin(), kSourceExtensions.end(), extension) !=
        kSourceExtensions.end()) {
        return Kind::Text;
    }
    return Kind::Unsupported;
}

std::string AttachmentImport::mimeTypeFor(std::string_view contentType, Kind kind) {
    if (!contentType.empty() && kind != Kind::Unsupported) {
        const std::string type(contentType);
        // An unknown type would give a generic binary MIME type, so it takes the fallback instead:
        // a .tsx file accepted by its extension becomes text/plain.
        if (!g_content_type_is_unknown(type.c_str())) {
            gobj::CharPtr mime(g_content_type_get_mime_type(type.c_str()));
            if (mime) {
                return mime.get();
            }
        }
    }
    return kind == Kind::Image ? "image/png" : "text/plain";
}

Task<Result<Attachment, AttachmentImportError>> AttachmentImport::read(
    std::string path, Cancellable cancel, std::function<void()> beforeOpen) {
    const std::string filename = lastComponent(path);
    gobj::Ptr<GFile> file = gobj::adopt(g_file_new_for_path(path.c_str()));

    auto infoResult = co_await AsyncCall([&](GAsyncReadyCallback cb, gpointer data) {
        g_file_query_info_async(
            file.get(),
            G_FILE_ATTRIBUTE_STANDARD_FAST_CONTENT_TYPE "," G_FILE_ATTRIBUTE_STANDARD_SIZE
                                                        "," G_FILE_ATTRIBUTE_STANDARD_TYPE,
            G_FILE_QUERY_INFO_NONE, G_PRIORITY_DEFAULT, cancel.gobj(), cb, data);
    });
    GError* error = nullptr;
    gobj::Ptr<GFileInfo> info =
        gobj::adopt(g_file_query_info_finish(file.get(), infoResult.get(), &error));
    if (!info) {
        co_return std::unexpected(systemError(error));
    }

    // This string belongs to info, which has to stay alive until mimeTypeFor() uses it again after
    // the read.
    const char* type =
        g_file_info_get_attribute_string(info.get(), G_FILE_ATTRIBUTE_STANDARD_FAST_CONTENT_TYPE);
    const Kind kind = classify(type != nullptr ? type : "", filename);
    // A pipe, device or folder could block a read or never end; only plain files are read.
    if (kind == Kind::Unsupported || g_file_info_get_file_type(info.get()) != G_FILE_TYPE_REGULAR) {
        co_return std::unexpected(AttachmentImportError::unsupported(filename));
    }
    const std::size_t limit = limitFor(kind);
    // Some file systems report no size. Such a file passes here and is held to the limit by
    // readRegular(). A file of exactly the limit is accepted.
    if (g_file_info_has_attribute(info.get(), G_FILE_ATTRIBUTE_STANDARD_SIZE) &&
        static_cast<std::uint64_t>(g_file_info_get_size(info.get())) > limit) {
        co_return std::unexpected(AttachmentImportError::tooLarge(filename));
    }

    if (beforeOpen) beforeOpen();
    // The path may have changed since the check: the opened file is checked again, and the open
    // does not wait for a writer should it now be a FIFO.
    Task<FileRead> reading = runInThread([&path, limit] { return readRegular(path, limit); });
    // The worker borrows path from this coroutine's frame, so the frame must outlive the read.
    FileRead got = co_await reading;
    // The worker is not told of a cancellation: it reads to its end and the result is dropped
    // here. Checking this first makes a cancelled import report that, whatever the read returned.
    if (cancel.isCancelled()) {
        co_return std::unexpected(AttachmentImportError{AttachmentImportError::Kind::Other,
                                                        "The operation was cancelled."});
    }
    if (got.notRegular) {
        co_return std::unexpected(AttachmentImportError::unsupported(filename));
    }
    if (got.error != 0) {
        co_return std::unexpected(
            AttachmentImportError{AttachmentImportError::Kind::Other, g_strerror(got.error)});
    }
    std::string data = std::move(got.data);
    // One byte over the limit is the sign that the file was larger than the query said, or has
    // grown since.
    if (data.size() > limit) {
        co_return std::unexpected(AttachmentImportError::tooLarge(filename));
    }

    Attachment attachment;
    attachment.filename = filename;
    attachment.mimeType = mimeTypeFor(type != nullptr ? type : "", kind);
    attachment.data = std::move(data);
    co_return attachment;
}

}  // namespace qv
