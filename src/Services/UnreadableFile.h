#pragma once

#include <filesystem>

namespace qv {

// Keeps a data file that could not be read before it is overwritten: copies it to
// "<file>.unreadable-<unix time>" (0600), or moves it there when it cannot be copied. Does
// nothing when the file does not exist. Safe on any thread.
void setAsideUnreadableFile(const std::filesystem::path& file);

}  // namespace qv
