#pragma once

#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>

#include "Platform/Core/Error.h"

namespace qv::files {

// Creates the folder and its parents; the last one gets `mode` (parents made here get 0700 too).
Result<void> ensureDir(const std::filesystem::path& dir, int mode = 0700);

// Writes a whole file through a temporary file and a rename, so readers see the old or the new
// content, never a mix, even after a power cut: the temporary is flushed to disk before the
// rename and the folder after it, so call it off the main thread where that wait matters. The
// file gets `mode`; its folder is made (0700) when missing. A link at the file is never
// followed: it, and anything else that is not a regular file, fails with PermissionDenied and
// nothing is written or created.
Result<void> writeAtomic(const std::filesystem::path& file, std::string_view data, int mode = 0600);

// writeAtomic for the one file a user may keep behind a link of their own (settings.json): a
// link is written through, its target replaced in the target's folder, and the link stays.
Result<void> writeAtomicThroughLink(const std::filesystem::path& file, std::string_view data,
                                    int mode = 0600);

// Whether a writer follows a link at its file.
enum class AtLink { Refuse, WriteThrough };

// Writes a whole file at `relative` below `base` without following any symbolic link from `base`
// down: every folder on the way is opened without following a link (and made, 0700, when
// missing), and the file is replaced through a temporary in its own folder. A link, or anything
// but a folder on the way or a regular file at the end, fails with PermissionDenied and nothing
// is written or created. For places whose content someone else controls, such as a clone of a
// repository; `base` itself may lie behind the user's own links.
Result<void> writeAtomicBeneath(const std::filesystem::path& base,
                                const std::filesystem::path& relative, std::string_view data,
                                int mode = 0600);

// Temporaries that writeAtomic (and earlier versions, through GLib) left beside `file` when its
// writer was killed; those a live writer still holds are left alone. Returns how many went.
int removeStaleTemporaries(const std::filesystem::path& file);

// Opens a regular file for reading without blocking on what the path is: a FIFO, a folder or a
// device is refused (Io), never waited on. NotFound when missing, a dangling link included.
Result<int> openRegular(const std::filesystem::path& file);

// The whole of a regular file, as openRegular finds it; InvalidData when larger than maxBytes.
Result<std::string> read(const std::filesystem::path& file,
                         size_t maxBytes = std::numeric_limits<size_t>::max());

bool exists(const std::filesystem::path& file);

// For std::unique_ptr<std::FILE, FileCloser>.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace qv::files
