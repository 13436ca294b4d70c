#include "Platform/Core/Files.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "Platform/Core/Paths.h"

namespace qv::files {

Result<void> ensureDir(const std::filesystem::path& dir, int mode) {
    if (g_mkdir_with_parents(dir.c_str(), mode) != 0) {
        return fail(ErrorCode::Io, "cannot create folder " + dir.string());
    }
    return {};
}

namespace {

std::string reason(int error) { return g_strerror(error); }

// Where a write to `file` lands: the end of its chain of symbolic links.
std::filesystem::path linkTarget(const std::filesystem::path& file) {
    std::filesystem::path at = file;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!std::filesystem::is_symlink(at, error)) return at;
        std::filesystem::path next = std::filesystem::read_symlink(at, error);
        if (error) return at;
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return at;
}

bool isTemporaryOf(const std::string& entry, const std::string& name) {
    // Ours: ".NAME.XXXXXX"; GLib's: "NAME.XXXXXX".
    std::string_view rest = entry;
    if (rest.starts_with('.') && rest.substr(1).starts_with(name)) {
        rest.remove_prefix(1 + name.size());
    } else if (rest.starts_with(name)) {
        rest.remove_prefix(name.size());
    } else {
        return false;
    }
    if (rest.size() != 7 || rest[0] != '.') return false;
    for (char c : rest.substr(1)) {
        if (!g_ascii_isalnum(c)) return false;
    }
    return true;
}

// Writes all of `data`, or gives the errno that stopped it (ENOSPC for a write of nothing).
int writeAll(int fd, std::string_view data) {
    size_t written = 0;
    while (written < data.size()) {
        ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : ENOSPC;
        written += static_cast<size_t>(n);
    }
    return 0;
}

}  // namespace

namespace {

// A folder opened without following a link at its own name; refused links read as
// PermissionDenied, so callers can tell them from a plain failure.
Result<int> openFolderAt(int parent, const std::string& name, const std::string& shown) {
    int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) return fd;
    const int error = errno;
    if (error == ELOOP || error == ENOTDIR) {
        return fail(ErrorCode::PermissionDenied, "not a folder, or a link: " + shown);
    }
    if (error == ENOENT) return fail(ErrorCode::NotFound, shown);
    return fail(ErrorCode::Io, "cannot open " + shown + ": " + reason(error));
}

std::string randomSuffix() {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string out;
    for (int i = 0; i < 6; ++i) {
        out += kAlphabet[g_random_int_range(0, static_cast<gint32>(sizeof kAlphabet - 1))];
    }
    return out;
}

// Replaces `name` in the open folder `dir` through a temporary beside it. What stands at the
// name must be a regular file or nothing: a link there is refused, never followed, and the
// rename replaces the name itself. Takes `dir` and closes it.
Result<void> replaceIn(int dir, const std::string& name, const std::filesystem::path& target,
                       std::string_view data, int mode) {
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
        ::close(dir);
        return fail(ErrorCode::PermissionDenied,
                    "not a regular file, or a link: " + target.string());
    }
    std::string temporary;
    int fd = -1;
    // A start-up sweep may take a temporary between its creation and its lock; it is then
    // unlinked, and a fresh one is made.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // Appended piece by piece: GCC 12 misreads `"." + string` as an oversized copy.
        temporary = ".";
        temporary += name;
        temporary += ".";
        temporary += randomSuffix();
        fd = ::openat(dir, temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      static_cast<mode_t>(mode));
        if (fd < 0) {
            if (errno == EEXIST) continue;
            break;
        }
        // Held until the rename is done: it tells the sweep that a live writer owns the file.
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            ::close(fd);
            fd = -1;
            errno = EAGAIN;
        }
    }
    if (fd < 0) {
        const int error = errno;
        ::close(dir);
        return fail(ErrorCode::Io, "cannot write " + target.string() + ": " + reason(error));
    }
    auto failed = [&](int error) {
        ::close(fd);
        ::unlinkat(dir, temporary.c_str(), 0);
        ::close(dir);
        return fail(ErrorCode::Io, "cannot write " + target.string() + ": " + reason(error));
    };
    if (int error = writeAll(fd, data); error != 0) return failed(error);
    // The create mode passes through the umask; the file must have exactly `mode`.
    if (::fchmod(fd, static_cast<mode_t>(mode)) != 0 || ::fsync(fd) != 0) return failed(errno);
    if (::renameat(dir, temporary.c_str(), dir, name.c_str()) != 0) return failed(errno);
    ::close(fd);
    ::fsync(dir);
    ::close(dir);
    return {};
}

// The folder a file is written in, made when missing and followed when a link: its path is the
// caller's own choice.
Result<int> openOwnFolder(const std::filesystem::path& folder, bool make) {
    if (make) {
        if (auto ok = ensureDir(folder); !ok) return std::unexpected(ok.error());
    }
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return fail(ErrorCode::Io, "cannot open " + folder.string() + ": " + reason(errno));
    }
    return fd;
}

}  // namespace

Result<void> writeAtomic(const std::filesystem::path& file, std::string_view data, int mode) {
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    auto dir = openOwnFolder(folder, true);
    if (!dir) return std::unexpected(dir.error());
    return replaceIn(*dir, file.filename().string(), file, data, mode);
}

Result<void> writeAtomicThroughLink(const std::filesystem::path& file, std::string_view data,
                                    int mode) {
    const std::filesystem::path target = linkTarget(file);
    if (target == file) return writeAtomic(file, data, mode);
    // A link's target folder is the user's to make.
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    auto dir = openOwnFolder(folder, false);
    if (!dir) return std::unexpected(dir.error());
    return replaceIn(*dir, target.filename().string(), target, data, mode);
}

Result<void> writeAtomicBeneath(const std::filesystem::path& base,
                                const std::filesystem::path& relative, std::string_view data,
                                int mode) {
    std::vector<std::string> parts;
    for (const auto& part : relative) {
        std::string piece = part.string();
        if (piece.empty() || piece == "." || piece == ".." ||
            piece.find('/') != std::string::npos) {
            return fail(ErrorCode::InvalidInput, "not a plain relative path: " + relative.string());
        }
        parts.push_back(std::move(piece));
    }
    if (parts.empty()) return fail(ErrorCode::InvalidInput, "no file name");

    auto opened = openFolderAt(AT_FDCWD, base.string(), base.string());
    if (!opened) return std::unexpected(opened.error());
    int dir = *opened;
    std::filesystem::path shown = base;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        shown /= parts[i];
        auto next = openFolderAt(dir, parts[i], shown.string());
        if (!next && next.error().code == ErrorCode::NotFound) {
            // Made here and opened again without following: a link put in its place meanwhile
            // is refused like one that was there before.
            if (::mkdirat(dir, parts[i].c_str(), 0700) != 0 && errno != EEXIST) {
                const int error = errno;
                ::close(dir);
                return fail(ErrorCode::Io,
                            "cannot create folder " + shown.string() + ": " + reason(error));
            }
            next = openFolderAt(dir, parts[i], shown.string());
        }
        ::close(dir);
        if (!next) return std::unexpected(next.error());
        dir = *next;
    }
    return replaceIn(dir, parts.back(), shown / parts.back(), data, mode);
}

int removeStaleTemporaries(const std::filesystem::path& file) {
    int removed = 0;
    std::vector<std::filesystem::path> places{file};
    if (auto target = linkTarget(file); target != file) places.push_back(target);
    for (const auto& place : places) {
        const std::string name = place.filename().string();
        std::error_code error;
        std::filesystem::directory_iterator it(place.has_parent_path() ? place.parent_path() : ".",
                                               error);
        for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
            const std::filesystem::path entry = it->path();
            if (!isTemporaryOf(entry.filename().string(), name)) continue;
            int fd = ::open(entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            struct stat st {};
            if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                ::flock(fd, LOCK_EX | LOCK_NB) == 0 && g_unlink(entry.c_str()) == 0) {
                ++removed;
            }
            ::close(fd);
        }
    }
    return removed;
}

Result<int> openRegular(const std::filesystem::path& file) {
    // Non-blocking, so a FIFO opens at once instead of waiting for a writer.
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return fail(ErrorCode::NotFound, file.string());
        return fail(ErrorCode::Io, "cannot read " + file.string() + ": " + reason(errno));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(ErrorCode::Io, "cannot read " + file.string() + ": not a regular file");
    }
    return fd;
}

Result<std::string> read(const std::filesystem::path& file, size_t maxBytes) {
    auto opened = openRegular(file);
    if (!opened) return std::unexpected(opened.error());
    const int fd = *opened;
    struct stat st {};
    ::fstat(fd, &st);
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        ::close(fd);
        return fail(ErrorCode::InvalidData, "file too large: " + file.string());
    }
    std::string out;
    out.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int error = errno;
            ::close(fd);
            return fail(ErrorCode::Io, "cannot read " + file.string() + ": " + reason(error));
        }
        if (n == 0) break;
        out.append(buffer, static_cast<size_t>(n));
        // A file that grows while read is still held to the bound.
        if (out.size() > maxBytes) {
            ::close(fd);
            return fail(ErrorCode::InvalidData, "file too large: " + file.string());
        }
    }
    ::close(fd);
    return out;
}

bool exists(const std::filesystem::path& file) {
    return g_file_test(file.c_str(), G_FILE_TEST_EXISTS);
}

}  // namespace qv::files

namespace qv::paths {

namespace {

std::filesystem::path ensured(std::filesystem::path dir) {
    (void)files::ensureDir(dir, 0700);
    return dir;
}

}  // namespace

std::filesystem::path dataDir() {
    return ensured(std::filesystem::path(g_get_user_data_dir()) / "Quorvane");
}
std::filesystem::path cacheDir() {
    return ensured(std::filesystem::path(g_get_user_cache_dir()) / "Quorvane");
}
std::filesystem::path configDir() {
    return ensured(std::filesystem::path(g_get_user_config_dir()) / "Quorvane");
}

std::filesystem::path privateTempDir() {
    const char* runtime = g_getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime != '\0' && g_file_test(runtime, G_FILE_TEST_IS_DIR)) {
        auto dir = std::filesystem::path(runtime) / "Quorvane";
        if (files::ensureDir(dir, 0700)) {
            g_chmod(dir.c_str(), 0700);
            return dir;
        }
    }
    auto dir = cacheDir() / "tmp";
    (void)files::ensureDir(dir, 0700);
    g_chmod(dir.c_str(), 0700);
    return dir;
}

}  // namespace qv::paths
