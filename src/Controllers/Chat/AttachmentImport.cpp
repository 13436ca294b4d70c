#include "Controllers/Chat/AttachmentImport.h"

#include <gio/gio.h>

#include <algorithm>
#include <array>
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

std::string lastComponent(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    return name.empty() ? path : name;
}

AttachmentImportError systemError(GError* error) {
    AttachmentImportError out;
    out.kind = AttachmentImportError::Kind::Other;
    out.detail = error != nullptr && error->message != nullptr ? error->message : "";
    if (error != nullptr) g_error_free(error);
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
        if (!g_content_type_is_unknown(type.c_str())) {
            gobj::CharPtr mime(g_content_type_get_mime_type(type.c_str()));
            if (mime) {
                return mime.get();
            }
        }
    }
    return kind == Kind::Image ? "image/png" : "text/plain";
}

Task<Result<Attachment, AttachmentImportError>> AttachmentImport::read(std::string path,
                                                                       Cancellable cancel) {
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

    const char* type =
        g_file_info_get_attribute_string(info.get(), G_FILE_ATTRIBUTE_STANDARD_FAST_CONTENT_TYPE);
    const Kind kind = classify(type != nullptr ? type : "", filename);
    // A pipe, device or folder could block a read or never end; only plain files are read.
    if (kind == Kind::Unsupported || g_file_info_get_file_type(info.get()) != G_FILE_TYPE_REGULAR) {
        co_return std::unexpected(AttachmentImportError::unsupported(filename));
    }
    const std::size_t limit = limitFor(kind);
    if (g_file_info_has_attribute(info.get(), G_FILE_ATTRIBUTE_STANDARD_SIZE) &&
        static_cast<std::uint64_t>(g_file_info_get_size(info.get())) > limit) {
        co_return std::unexpected(AttachmentImportError::tooLarge(filename));
    }

    auto openResult = co_await AsyncCall([&](GAsyncReadyCallback cb, gpointer data) {
        g_file_read_async(file.get(), G_PRIORITY_DEFAULT, cancel.gobj(), cb, data);
    });
    gobj::Ptr<GFileInputStream> stream =
        gobj::adopt(g_file_read_finish(file.get(), openResult.get(), &error));
    if (!stream) {
        co_return std::unexpected(systemError(error));
    }

    // The file may have grown since its size was read: stop one byte past the limit.
    constexpr std::size_t kChunk = 256 * 1024;
    std::string data;
    while (data.size() <= limit) {
        const std::size_t want = std::min(kChunk, limit + 1 - data.size());
        GInputStream* input = G_INPUT_STREAM(stream.get());
        auto readResult = co_await AsyncCall([&](GAsyncReadyCallback cb, gpointer user) {
            g_input_stream_read_bytes_async(input, want, G_PRIORITY_DEFAULT, cancel.gobj(), cb,
                                            user);
        });
        GBytes* bytes = g_input_stream_read_bytes_finish(input, readResult.get(), &error);
        if (bytes == nullptr) {
            co_return std::unexpected(systemError(error));
        }
        gsize size = 0;
        const auto* chunk = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        if (size == 0) {
            g_bytes_unref(bytes);
            break;
        }
        data.append(chunk, size);
        g_bytes_unref(bytes);
    }
    g_input_stream_close(G_INPUT_STREAM(stream.get()), nullptr, nullptr);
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
