#pragma once

#include <filesystem>
#include <string_view>

#include "Platform/Core/Error.h"

namespace qv {

// Keeps a data file that could not be read before it is overwritten: copies it to
// "<file>.unreadable-<unix time>" (0600), or moves it there when it cannot be copied. Does
// nothing when the file does not exist. Safe on any thread.
void setAsideUnreadableFile(const std::filesystem::path& file);

// Replaces the file's content through a private temporary file (0600) in the same folder and a
// rename, so a reader sees the old or the new file, never a mix, and the folder (0700) is made
// when missing. Unlike files::writeAtomic it does not wait for the disk (no fsync): it is meant
// for small files rewritten synchronously on the main thread.
Result<void> replaceFileContents(const std::filesystem::path& file, std::string_view data);

}  // namespace qv
