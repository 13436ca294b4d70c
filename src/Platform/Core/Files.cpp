#include "Platform/Core/Files.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

#include "Platform/Core/Paths.h"

namespace qv::files {

Result<void> ensureDir(const std::filesystem::path& dir, int mode) {
    if (g_mkdir_with_parents(dir.c_str(), mode) != 0) {
        return fail(ErrorCode::Io, "cannot create folder " + dir.string());
    }
    return {};
}

Result<void> writeAtomic(const std::filesystem::path& file, std::string_view data, int mode) {
    GError* error = nullptr;
    if (file.has_parent_path()) {
        if (auto ok = ensureDir(file.parent_path()); !ok) return ok;
    }
    if (!g_file_set_contents_full(file.c_str(), data.data(), static_cast<gssize>(data.size()),
                                  G_FILE_SET_CONTENTS_CONSISTENT, mode, &error)) {
        Error e = errorFromGError(error);
        g_error_free(error);
        return std::unexpected(e);
    }
    // The temporary file takes `mode`, but an existing file keeps its own: make it match.
    g_chmod(file.c_str(), mode);
    return {};
}

Result<std::string> read(const std::filesystem::path& file, size_t maxBytes) {
    GStatBuf st;
    if (g_stat(file.c_str(), &st) != 0) return fail(ErrorCode::NotFound, file.string());
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        return fail(ErrorCode::InvalidData, "file too large: " + file.string());
    }
    gchar* contents = nullptr;
    gsize length = 0;
    GError* error = nullptr;
    if (!g_file_get_contents(file.c_str(), &contents, &length, &error)) {
        Error e = errorFromGError(error);
        g_error_free(error);
        return std::unexpected(e);
    }
    std::string out(contents, length);
    g_free(contents);
    return out;
}

bool exists(const std::filesystem::path& file) { return g_file_test(file.c_str(), G_FILE_TEST_EXISTS); }

}  // namespace qv::files

namespace qv::paths {

namespace {

std::filesystem::path ensured(std::filesystem::path dir) {
    (void)files::ensureDir(dir, 0700);
    return dir;
}

}  // namespace

std::filesystem::path dataDir() { return ensured(std::filesystem::path(g_get_user_data_dir()) / "Quorvane"); }
std::filesystem::path cacheDir() { return ensured(std::filesystem::path(g_get_user_cache_dir()) / "Quorvane"); }
std::filesystem::path configDir() { return ensured(std::filesystem::path(g_get_user_config_dir()) / "Quorvane"); }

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
