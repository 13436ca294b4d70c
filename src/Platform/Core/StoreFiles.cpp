#include "Platform/Core/StoreFiles.h"

#include <chrono>
#include <string>
#include <system_error>

namespace qv {

std::optional<std::filesystem::path> setAsideUnreadableFile(const std::filesystem::path& file) {
    std::error_code error;
    const auto linkStatus = std::filesystem::symlink_status(file, error);
    if (error || !std::filesystem::exists(linkStatus)) {
        return std::nullopt;
    }
    const auto unixTime = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    std::string suffix = ".unreadable-";
    suffix += std::to_string(unixTime);
    std::filesystem::path base = file;
    base += suffix;
    std::filesystem::path target = base;
    for (int n = 1; std::filesystem::exists(std::filesystem::symlink_status(target, error)); ++n) {
        target = base;
        target += '-';
        target += std::to_string(n);
    }
    // Copying opens the file, which a FIFO would answer by waiting for a writer for ever.
    if (std::filesystem::is_regular_file(std::filesystem::status(file, error)) &&
        std::filesystem::copy_file(file, target, error)) {
        std::filesystem::permissions(
            target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
            error);
        return target;
    }
    // A file we cannot read cannot be copied either; moving it keeps it all the same.
    std::filesystem::rename(file, target, error);
    if (error) {
        return std::nullopt;
    }
    return target;
}

}  // namespace qv
