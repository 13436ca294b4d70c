#pragma once

#include <expected>
#include <string>

#include "Platform/Core/LoadableModule.h"

namespace qv {

// What the archive module gives: libarchive, with libxml2 and ICU behind it, cost every start-up
// though only installing an update unpacks anything, so they are loaded with the first unpacking.
class ZipExtractor {
public:
    virtual ~ZipExtractor() = default;
    // Unpacks a ZIP archive below `folder`. Refuses the whole archive at the first entry with an
    // absolute path, a ".." segment, or a link that leads out of `folder`; the error is the
    // unpacker's message for the user.
    virtual std::expected<void, std::string> extract(const std::string& archivePath,
                                                     const std::string& folder) = 0;
};

inline constexpr const char* kZipExtractorEntry = "qv_zip_extractor";
inline constexpr unsigned kZipExtractorAbi = 1;

namespace archive_module {

const ModuleSpec& spec();

// The extractor, loaded by the first call (from any thread); null, with the reason, when the
// module cannot be loaded.
const modules::Loaded<ZipExtractor>& shared();

}  // namespace archive_module
}  // namespace qv
