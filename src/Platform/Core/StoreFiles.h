#pragma once

#include <filesystem>
#include <optional>

#include "Platform/Core/Error.h"

namespace qv {

// Keeps a data file that could not be read before it is overwritten, as
// "<file>.unreadable-<unix time>" (0600): a regular file (or a link to one) is copied there, or
// moved when it cannot be copied; anything else (a FIFO, a folder, a link to one of them) is
// moved, never opened. Returns where it went; nothing when the file does not exist. Safe on any
// thread.
std::optional<std::filesystem::path> setAsideUnreadableFile(const std::filesystem::path& file);

}  // namespace qv
