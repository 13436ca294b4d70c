/*
 * Describes the archive module to the loader and keeps the result of loading it for the rest of
 * the run.
 */
#include "Services/Update/ZipExtractor.h"

#include <glib.h>

namespace qv::archive_module {

// Recorded when the module was built with this program.
extern const char* const kModuleBuildId;

const ModuleSpec& spec() {
    static const ModuleSpec module{"archive module",   "quorvane-archive.so", nullptr,
                                   kZipExtractorEntry, kZipExtractorAbi,      kModuleBuildId};
    return module;
}

const modules::Loaded<ZipExtractor>& shared() {
    // A function static is initialised once, even with several threads calling. A failed load is
    // therefore kept too: one warning, no second try.
    static const modules::Loaded<ZipExtractor> loaded = [] {
        modules::Loaded<ZipExtractor> first = modules::loadFirst<ZipExtractor>(spec());
        if (first.object == nullptr) {
            g_warning("The archive module is not available: %s", first.error.c_str());
        }
        return first;
    }();
    return loaded;
}

}  // namespace qv::archive_module
