#include "Services/Update/InstallLocator.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace qv {
namespace {

// Owned by the user and writable by nobody else, so no other account can swap files in.
bool ownedFolder(const fs::path& path, uid_t uid) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

std::optional<std::string> InstallLocator::selfInstallRoot() {
    std::error_code ec;
    // The running image, not argv[0] or the working folder, names the installation.
    fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return installRootFor(program.string(), ::getuid());
}

std::optional<std::string> InstallLocator::installRootFor(const std::string& programPath,
                                                          uid_t uid) {
    std::error_code ec;
    fs::path program = fs::canonical(programPath, ec);
    if (ec || program.filename() != "quorvane") return std::nullopt;
    fs::path bin = program.parent_path();
    if (bin.filename() != "bin") return std::nullopt;
    fs::path root = bin.parent_path();
    if (root.empty() || root == root.root_path()) return std::nullopt;
    struct stat marker {};
    if (::lstat((root / kMarkerName).c_str(), &marker) != 0 || !S_ISREG(marker.st_mode)) {
        return std::nullopt;
    }
    // The swap renames the root inside its parent, so both must belong to the user.
    if (!ownedFolder(root, uid) || !ownedFolder(root.parent_path(), uid)) return std::nullopt;
    return root.string();
}

}  // namespace qv
