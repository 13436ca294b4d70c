#pragma once

#include <filesystem>

namespace qv::paths {

// $XDG_DATA_HOME/Quorvane: settings, conversations, clones, bridge files. Created 0700.
std::filesystem::path dataDir();
// $XDG_CACHE_HOME/Quorvane. Created 0700.
std::filesystem::path cacheDir();
// $XDG_CONFIG_HOME/Quorvane: view preferences. Created 0700.
std::filesystem::path configDir();
// A folder only this user can enter, for private temporary files: $XDG_RUNTIME_DIR/Quorvane, or
// the cache folder's "tmp" without a runtime folder. Never a fixed name in the shared /tmp.
std::filesystem::path privateTempDir();

}  // namespace qv::paths
