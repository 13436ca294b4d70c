#pragma once

#include "Platform/Core/Error.h"
#include "Services/Update/ZipExtractor.h"

#include <expected>
#include <optional>
#include <string>

namespace qv {

// File work of the update installer. Touches no GObject and no store, so each function may run on
// a worker thread.
class UpdateArchive {
public:
    // The name of the application folder inside a release archive.
    static constexpr const char* kAppFolderName = "Quorvane";

    // Reads the file in 1 MiB chunks; 64 lower-case hexadecimal digits.
    static Result<std::string> sha256Hex(const std::string& path);

    // Unpacks a ZIP archive below `folder` through the archive module (ZipExtractor). Without
    // the module the error says it is not available, why, and what mends it.
    static std::expected<void, std::string> extractZip(const std::string& archivePath,
                                                       const std::string& folder);
    static std::expected<void, std::string> extractZip(
        const std::string& archivePath, const std::string& folder,
        const modules::Loaded<ZipExtractor>& extractor);

    // The new application folder below `folder`: a direct child first, else the first match of a
    // depth-first walk that skips hidden entries and never follows links.
    static std::optional<std::string> findAppFolder(const std::string& folder);

    // Removes a tree without following links inside it; failures are ignored.
    static void removeTree(const std::string& path);
};

}  // namespace qv
