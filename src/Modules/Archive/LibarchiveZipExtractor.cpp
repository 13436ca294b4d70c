/*
 * Unpacks a ZIP archive into an existing folder and refuses entries that would land outside it.
 * Each entry passes through path and link checks on its text, is rewritten to an absolute
 * destination and then goes to libarchive's disk writer, header first and data after. Once the
 * writer is closed, the links on disk are resolved and checked again. The first error ends the
 * run, and what was unpacked by then stays in the folder.
 */
#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "Services/Update/ZipExtractor.h"

namespace fs = std::filesystem;

namespace qv {
namespace {

struct ArchiveReadDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct ArchiveWriteDeleter {
    void operator()(archive* a) const { archive_write_free(a); }
};

// Splits a relative archive path into its segments, dropping "." and empty ones; nullopt when the
// path is absolute or climbs with "..".
std::optional<std::vector<std::string>> safeSegments(std::string_view path) {
    if (path.empty() || path.front() == '/') return std::nullopt;
    std::vector<std::string> segments;
    std::size_t start = 0;
    // The bound includes path.size() so that a trailing slash yields one last empty segment, which
    // is dropped: "a/./b//" gives "a" and "b".
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view segment = path.substr(start, end - start);
        // A ".." is refused wherever it stands, even in "a/../b", which would stay inside.
        if (segment == "..") return std::nullopt;
        if (!segment.empty() && segment != ".") segments.emplace_back(segment);
        start = end + 1;
    }
    return segments;
}

// Whether a relative link target, read from the link's own folder, stays inside the root.
bool linkStaysInside(const std::vector<std::string>& linkSegments, std::string_view target) {
    if (target.empty() || target.front() == '/') return false;
    // The link's own name is no folder, hence the minus one. A link at "a/b/link" starts at depth
    // 2, so "../../x" is accepted and "../../../x" falls to -1 and is refused.
    long depth = static_cast<long>(linkSegments.size()) - 1;
    std::size_t start = 0;
    while (start <= target.size()) {
        std::size_t end = target.find('/', start);
        if (end == std::string_view::npos) end = target.size();
        std::string_view segment = target.substr(start, end - start);
        if (segment == "..") {
            // Testing at every step matters: a target that leaves the root and comes back in by
            // name is refused too.
            if (--depth < 0) return false;
        } else if (!segment.empty() && segment != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return true;
}

// libarchive returns null when it has recorded no message, and the fallback is used then.
std::string errorText(archive* a, std::string fallback) {
    const char* text = archive_error_string(a);
    return text ? std::string(text) : fallback;
}

// Compares whole path components, so "/tmp/ab" is not within "/tmp/a", as a plain prefix test
// would claim. The root counts as within itself.
bool isWithin(const fs::path& path, const fs::path& root) {
    auto [rootEnd, pathIt] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return rootEnd == root.end();
}

// Links are checked once more after unpacking: a link to "." followed by another link through
// "x/.." stays inside on paper but not on disk.
std::expected<void, std::string> checkLinksOnDisk(const fs::path& root) {
    std::error_code ec;
    // Without follow_directory_symlink the walk visits links to folders but does not descend into
    // them, so it cannot wander out of the root or loop.
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
    if (ec) return std::unexpected(ec.message());
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) return std::unexpected(ec.message());
        if (!it->is_symlink(ec)) continue;
        // canonical() needs an existing target, so a dangling link is refused with the same
        // message as one that leads outside.
        fs::path resolved = fs::canonical(it->path(), ec);
        if (ec || !isWithin(resolved, root)) {
            return std::unexpected("the archive holds a link that leads outside the update: " +
                                   fs::relative(it->path(), root).string());
        }
    }
    return {};
}

class LibarchiveZipExtractor final : public ZipExtractor {
public:
    std::expected<void, std::string> extract(const std::string& archivePath,
                                             const std::string& folder) override {
        std::error_code ec;
        // A canonical destination has no link in it, so the secure-symlink check below refuses only
        // links that come from the archive.
        fs::path root = fs::canonical(folder, ec);
        if (ec) return std::unexpected(ec.message());

        // The handles own their archives, so each early return below frees both.
        std::unique_ptr<archive, ArchiveReadDeleter> reader(archive_read_new());
        archive_read_support_format_zip(reader.get());
        if (archive_read_open_filename(reader.get(), archivePath.c_str(), 64 * 1024) !=
            ARCHIVE_OK) {
            return std::unexpected(errorText(reader.get(), "cannot open the archive"));
        }
        std::unique_ptr<archive, ArchiveWriteDeleter> writer(archive_write_disk_new());
        // Entry paths are joined to an absolute destination, so absolute entry paths are refused by
        // safeSegments() rather than by ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS.
        archive_write_disk_set_options(
            writer.get(), ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);

        archive_entry* entry = nullptr;
        for (;;) {
            int r = archive_read_next_header(reader.get(), &entry);
            if (r == ARCHIVE_EOF) break;
            // libarchive's codes fall with severity: ARCHIVE_WARN is -20, ARCHIVE_FAILED -25 and
            // ARCHIVE_FATAL -30. Comparing with "less than" lets warnings pass and stops on the
            // two failures.
            if (r < ARCHIVE_WARN) {
                return std::unexpected(errorText(reader.get(), "unreadable archive"));
            }
            const char* name = archive_entry_pathname(entry);
            // Copied because the entry's path is replaced further down, while the error messages
            // still need the archive's own spelling.
            std::string original = name ? name : "";
            auto segments = safeSegments(original);
            // An entry such as "./" has no segments left and would name the root itself, so it is
            // refused as well.
            if (!segments || segments->empty()) {
                return std::unexpected("the archive holds an unsafe path: " + original);
            }
            // A hard link names another entry by its archive path, so its target must be moved
            // under the root just like the entry's own path; left relative, it would be looked up
            // from the working directory.
            if (const char* hardlink = archive_entry_hardlink(entry)) {
                auto linkSegments = safeSegments(hardlink);
                if (!linkSegments || linkSegments->empty()) {
                    return std::unexpected(
                        "the archive holds a link that leads outside the update: " + original);
                }
                fs::path target = root;
                for (const auto& s : *linkSegments) target /= s;
                archive_entry_copy_hardlink(entry, target.c_str());
            }
            // The symlink target is checked but left as it is, since it is relative to the link's
            // folder and stays right under the new root.
            if (archive_entry_filetype(entry) == AE_IFLNK) {
                const char* target = archive_entry_symlink(entry);
                if (!target || !linkStaysInside(*segments, target)) {
                    return std::unexpected(
                        "the archive holds a link that leads outside the update: " + original);
                }
            }
            fs::path destination = root;
            for (const auto& s : *segments) destination /= s;
            archive_entry_copy_pathname(entry, destination.c_str());

            r = archive_write_header(writer.get(), entry);
            if (r < ARCHIVE_WARN) {
                return std::unexpected(errorText(writer.get(), "cannot unpack " + original));
            }
            // Directories and empty files have no data to copy and go straight to finishing the
            // entry.
            if (archive_entry_size(entry) > 0) {
                const void* block = nullptr;
                size_t size = 0;
                la_int64_t offset = 0;
                for (;;) {
                    // The block belongs to the reader and lasts only until the next read, so it is
                    // written at once, at the offset the reader reports.
                    r = archive_read_data_block(reader.get(), &block, &size, &offset);
                    if (r == ARCHIVE_EOF) break;
                    if (r < ARCHIVE_WARN) {
                        return std::unexpected(errorText(reader.get(), "unreadable entry"));
                    }
                    if (archive_write_data_block(writer.get(), block, size, offset) <
                        ARCHIVE_WARN) {
                        return std::unexpected(errorText(writer.get(), "write failed"));
                    }
                }
            }
            if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN) {
                return std::unexpected(errorText(writer.get(), "write failed"));
            }
        }
        // Closing applies directory attributes that libarchive postpones, and it can fail, so it
        // is called explicitly rather than left to the deleter.
        if (archive_write_close(writer.get()) < ARCHIVE_WARN) {
            return std::unexpected(errorText(writer.get(), "write failed"));
        }
        return checkLinksOnDisk(root);
    }
};

}  // namespace
}  // namespace qv

// The program finds the extractor by this name, through GModule.
extern "C" __attribute__((visibility("default"))) qv::ZipExtractor* qv_zip_extractor(unsigned abi) {
    // A caller built for another interface version gets null instead of an object whose virtual
    // table may differ.
    if (abi != qv::kZipExtractorAbi) return nullptr;
    // The single instance belongs to this module; callers must not delete it.
    static qv::LibarchiveZipExtractor extractor;
    return &extractor;
}
