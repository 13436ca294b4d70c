/*
 * Loads the HTTP module on the first call to shared() and keeps the outcome, success or failure,
 * for the rest of the process.
 */
#include "Platform/Core/HttpBackend.h"

#include <glib.h>

namespace qv::http_module {

// Recorded when the module was built with this program.
extern const char* const kModuleBuildId;

const ModuleSpec& spec() {
    static const ModuleSpec module{"HTTP module",     "quorvane-http.so", nullptr,
                                   kHttpBackendEntry, kHttpBackendAbi,    kModuleBuildId};
    return module;
}

const modules::Loaded<HttpBackend>& shared() {
    // The initialiser runs once, so a failed load is warned about once and not tried again.
    static const modules::Loaded<HttpBackend> loaded = [] {
        modules::Loaded<HttpBackend> first = modules::loadFirst<HttpBackend>(spec());
        if (first.object == nullptr) {
            g_warning("The HTTP module is not available, so no request can be sent: %s",
                      first.error.c_str());
        }
        return first;
    }();
    return loaded;
}

}  // namespace qv::http_module
