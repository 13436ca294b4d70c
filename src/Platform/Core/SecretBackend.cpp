/*
 * Describes the secret module and loads it once per process, on the first request for the backend.
 */
#include "Platform/Core/SecretBackend.h"

#include <glib.h>

namespace qv::secret_module {

// Recorded when the module was built with this program.
extern const char* const kModuleBuildId;

const ModuleSpec& spec() {
    static const ModuleSpec module{"secret module",     "quorvane-secret.so", nullptr,
                                   kSecretBackendEntry, kSecretBackendAbi,    kModuleBuildId};
    return module;
}

const modules::Loaded<SecretBackend>& shared() {
    // The initialiser runs once and its outcome is kept even when loading failed, so later calls
    // neither try again nor repeat the warning.
    static const modules::Loaded<SecretBackend> loaded = [] {
        modules::Loaded<SecretBackend> first = modules::loadFirst<SecretBackend>(spec());
        if (first.object == nullptr) {
            g_warning("The secret module is not available, so no secret can be kept: %s",
                      first.error.c_str());
        }
        return first;
    }();
    return loaded;
}

}  // namespace qv::secret_module
