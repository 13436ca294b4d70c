/*
 * Makes writes into a folder fail for as long as an object lives. As root, a tmpfs is mounted over
 * the folder and then remounted read-only or filled up; otherwise a permission change or a
 * process-wide file size limit does the job. Each destructor reads mounted_ to undo the way its
 * constructor took.
 */
#include "Support/FileFaults.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace qv::test {

namespace {

namespace fs = std::filesystem;

// Copies the folder's files aside, mounts over it and copies them back in.
bool mountOver(const fs::path& folder, const std::string& options, unsigned long flags) {
    // The copy lies beside the folder, because the mount hides whatever is inside it.
    const fs::path keep = folder.string() + ".before-mount";
    std::error_code error;
    fs::copy(folder, keep, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        fs::remove_all(keep, error);
        return false;
    }
    fs::copy(keep, folder, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    fs::remove_all(keep, error);
    // The tmpfs has to start writable to take the copied files, so the read-only flag comes by a
    // remount afterwards.
    if (flags != 0 &&
        ::mount("tmpfs", folder.c_str(), "tmpfs", MS_REMOUNT | flags, options.c_str()) != 0) {
        ::umount2(folder.c_str(), MNT_DETACH);
        return false;
    }
    return true;
}

}  // namespace

ReadOnlyFolder::ReadOnlyFolder(fs::path folder) : folder_(std::move(folder)) {
    if (::geteuid() == 0) {
        mounted_ = mountOver(folder_, "size=1m,mode=0700", MS_RDONLY);
        ready_ = mounted_;
    } else {
        // Mode 0500 still allows listing and opening, but entries can be neither added nor
        // removed.
        ready_ = ::chmod(folder_.c_str(), 0500) == 0;
    }
}

ReadOnlyFolder::~ReadOnlyFolder() {
    if (mounted_) {
        ::umount2(folder_.c_str(), MNT_DETACH);
    } else if (ready_) {
        ::chmod(folder_.c_str(), 0700);
    }
}

FullDisk::FullDisk(fs::path folder, size_t bytes) : folder_(std::move(folder)) {
    mounted_ =
        ::geteuid() == 0 && mountOver(folder_, "size=" + std::to_string(bytes) + ",mode=0700", 0);
    if (mounted_) {
        // Fill what is left, so the next write finds no room.
        int fd = ::open((folder_ / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        std::vector<char> block(4096, 'f');
        while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
        }
        // Single bytes use up what a whole 4096-byte block could not.
        while (fd >= 0 && ::write(fd, block.data(), 1) > 0) {
        }
        if (fd >= 0) ::close(fd);
        return;
    }
    ::getrlimit(RLIMIT_FSIZE, &savedLimit_);
    // The default action of SIGXFSZ ends the process; with the signal ignored, the write returns
    // an error instead.
    savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = savedLimit_;
    // Smaller than any store's file.
    limit.rlim_cur = 64;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FullDisk::~FullDisk() {
    if (mounted_) {
        ::umount2(folder_.c_str(), MNT_DETACH);
        return;
    }
    ::setrlimit(RLIMIT_FSIZE, &savedLimit_);
    // The handler returns only after the limit is lifted, so no write in between can raise a
    // deadly signal.
    std::signal(SIGXFSZ, savedHandler_);
}

}  // namespace qv::test
