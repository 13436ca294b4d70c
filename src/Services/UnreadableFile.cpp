/*
 * Moves an unreadable data file out of harm's way under a fresh name, by copy or else by rename,
 * and ignores failures.
 */
#include "Services/UnreadableFile.h"

#include <chrono>
#include <string>
#include <system_error>

namespace qv {

void setAsideUnreadableFile(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        return;
    }
    const auto unixTime = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    std::filesystem::path base = file;
    base += ".unreadable-" + std::to_string(unixTime);
    std::filesystem::path target = base;
    // Finds a free name, so an earlier copy from the same second is kept: after
    // ".unreadable-1700000000" come "-1" and "-2", each added to the base name.
    for (int n = 1; std::filesystem::exists(target, error); ++n) {
        target = base;
        target += "-" + std::to_string(n);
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

}  // namespace qv
