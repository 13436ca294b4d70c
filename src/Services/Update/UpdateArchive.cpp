/*
 * Does the file work between a downloaded archive and an installable folder: hashing a file,
 * unpacking an archive, finding the application folder in the result and deleting a tree. The
 * functions share no state and take paths as plain strings. Hashing and unpacking report errors to
 * the caller, findAppFolder returns nullopt, and removeTree drops its errors.
 */
#include "Services/Update/UpdateArchive.h"

#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "Platform/Core/Files.h"
#include "Platform/Core/GObjectPtr.h"

namespace fs = std::filesystem;

namespace qv {
namespace {

constexpr std::size_t kChunkSize = 1024 * 1024;

}  // namespace

Result<std::string> UpdateArchive::sha256Hex(const std::string& path) {
    std::unique_ptr<std::FILE, files::FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return fail(ErrorCode::Io, "cannot open " + path + ": " + std::strerror(errno));
    gobj::ChecksumPtr sum(g_checksum_new(G_CHECKSUM_SHA256));
    std::vector<unsigned char> buffer(kChunkSize);
    for (;;) {
        std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file.get());
        if (n > 0) g_checksum_update(sum.get(), buffer.data(), static_cast<gssize>(n));
        // A short read means the end or an error, and only ferror tells them apart. A file of
        // exactly 2 MiB takes a third read, which returns 0 and ends the loop.
        if (n < buffer.size()) {
            if (std::ferror(file.get())) return fail(ErrorCode::Io, "cannot read " + path);
            break;
        }
    }
    // The digest text belongs to the checksum object, so it is copied before that object is freed.
    return std::string(g_checksum_get_string(sum.get()));
}

std::expected<void, std::string> UpdateArchive::extractZip(const std::string& archivePath,
                                                           const std::string& folder) {
    return extractZip(archivePath, folder, archive_module::shared());
}

std::expected<void, std::string> UpdateArchive::extractZip(
    const std::string& archivePath, const std::string& folder,
    const modules::Loaded<ZipExtractor>& extractor) {
    // The module may have failed to load, so this must be checked before the object is used; the
    // loader's own error goes into the message.
    if (extractor.object == nullptr) {
        return std::unexpected("Quorvane's archive module is not available (" + extractor.error +
                               "). If Quorvane was upgraded while it ran, restart Quorvane; "
                               "otherwise reinstalling Quorvane should mend it.");
    }
    return extractor.object->extract(archivePath, folder);
}

std::optional<std::string> UpdateArchive::findAppFolder(const std::string& folder) {
    std::error_code ec;
    // The install script relaunches bin/quorvane, so a folder without it is no application.
    auto isAppFolder = [](const fs::path& p) {
        std::error_code e;
        // symlink_status looks at the entry itself, so a link to a folder is refused. The program
        // inside is checked through links and must be executable by this process.
        if (fs::symlink_status(p, e).type() != fs::file_type::directory) return false;
        fs::path program = p / "bin" / "quorvane";
        return fs::is_regular_file(program, e) && ::access(program.c_str(), X_OK) == 0;
    };
    fs::path direct = fs::path(folder) / kAppFolderName;
    if (isAppFolder(direct)) return direct.string();

    fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec);
    if (ec) return std::nullopt;
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) return std::nullopt;
        std::string name = it->path().filename().string();
        if (!name.empty() && name.front() == '.') {
            // Keeps the walk out of the whole hidden folder; continue alone would skip just the
            // entry itself.
            it.disable_recursion_pending();
            continue;
        }
        if (name == kAppFolderName && isAppFolder(it->path())) return it->path().string();
    }
    return std::nullopt;
}

void UpdateArchive::removeTree(const std::string& path) {
    std::error_code ec;
    // remove_all deletes links themselves and never descends through them.
    fs::remove_all(path, ec);
}

}  // namespace qv
