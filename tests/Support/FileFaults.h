#pragma once

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>

namespace qv::test {

// A folder nothing can be written to. Root ignores permissions, so there it is a read-only
// tmpfs; otherwise the folder loses its write permission. `ready()` is false when neither could
// be had here.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::filesystem::path folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool ready() const { return ready_; }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
    bool ready_ = false;
};

// Writes that run out of room: `folder` becomes a tmpfs of `bytes` filled to the brim where the
// test may mount one (whatever `folder` held is copied in first); elsewhere the process's file
// size limit makes every write past 64 bytes fail, stderr's captures included.
class FullDisk {
public:
    FullDisk(std::filesystem::path folder, size_t bytes = 64 * 1024);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool mounted() const { return mounted_; }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
    rlimit savedLimit_{};
    void (*savedHandler_)(int) = nullptr;
};

}  // namespace qv::test
