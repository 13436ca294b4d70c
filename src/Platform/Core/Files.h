#pragma once

#include <filesystem>
#include <limits>
#include <string>
#include <string_view>

#include "Platform/Core/Error.h"

namespace qv::files {

// Creates the folder and its parents; the last one gets `mode` (parents made here get 0700 too).
Result<void> ensureDir(const std::filesystem::path& dir, int mode = 0700);

// Writes a whole file through a temporary file and a rename, so readers see the old or the new
// content, never a mix. The file is created with `mode`.
Result<void> writeAtomic(const std::filesystem::path& file, std::string_view data, int mode = 0600);

// NotFound when missing; InvalidData when larger than maxBytes.
Result<std::string> read(const std::filesystem::path& file,
                         size_t maxBytes = std::numeric_limits<size_t>::max());

bool exists(const std::filesystem::path& file);

}  // namespace qv::files
