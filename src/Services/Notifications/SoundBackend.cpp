/*
 * Describes the sound module and loads it at most once, keeping the result, loaded or failed, for
 * the rest of the run.
 */
#include "Services/Notifications/SoundBackend.h"

#include <glib.h>

namespace qv::sound_module {

// Recorded when the module was built with this program.
extern const char* const kModuleBuildId;

const ModuleSpec& spec() {
    static const ModuleSpec module{"sound module",     "quorvane-sound.so", nullptr,
                                   kSoundBackendEntry, kSoundBackendAbi,    kModuleBuildId};
    return module;
}

const modules::Loaded<SoundBackend>& shared() {
    // Initialization of a local static runs once even with concurrent callers, so a failed load is
    // neither retried nor warned about again.
    static const modules::Loaded<SoundBackend> loaded = [] {
        modules::Loaded<SoundBackend> first = modules::loadFirst<SoundBackend>(spec());
        if (first.object == nullptr) {
            g_warning("The sound module is not available, so sounds are silent: %s",
                      first.error.c_str());
        }
        return first;
    }();
    return loaded;
}

}  // namespace qv::sound_module
