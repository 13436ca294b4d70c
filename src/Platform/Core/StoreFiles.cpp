#include "Platform/Core/StoreFiles.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>

#include "Platform/Core/Files.h"

namespace qv {

void setAsideUnreadableFile(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        return;
    }
    const auto unixTime = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    std::string suffix = ".unreadable-";
    suffix += std::to_string(unixTime);
    std::filesystem::path base = file;
    base += suffix;
    std::filesystem::path target = base;
    for (int n = 1; std::filesystem::exists(target, error); ++n) {
        target = base;
        target += '-';
        target += std::to_string(n);
    }
    if (std::filesystem::copy_file(file, target, error)) {
        std::filesystem::permissions(
            target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
            error);
        return;
    }
    // A file we cannot read cannot be copied either; moving it keeps it all the same.
    std::filesystem::rename(file, target, error);
}

Result<void> replaceFileContents(const std::filesystem::path& file, std::string_view data) {
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    if (auto made = files::ensureDir(folder); !made) {
        return made;
    }
    std::string hidden = ".";
    hidden += file.filename().string();
    hidden += ".XXXXXX";
    std::string temporary = (folder / hidden).string();
    // Created 0600 from the start, so the data is never readable by others.
    int fd = g_mkstemp_full(temporary.data(), O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        return fail(ErrorCode::Io, "cannot create a temporary file beside " + file.string());
    }
    size_t written = 0;
    while (written < data.size()) {
        ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ::close(fd);
            g_unlink(temporary.c_str());
            return fail(ErrorCode::Io, "cannot write " + file.string());
        }
        written += static_cast<size_t>(n);
    }
    if (::close(fd) != 0 || g_rename(temporary.c_str(), file.c_str()) != 0) {
        g_unlink(temporary.c_str());
        return fail(ErrorCode::Io, "cannot replace " + file.string());
    }
    return {};
}

}  // namespace qv
