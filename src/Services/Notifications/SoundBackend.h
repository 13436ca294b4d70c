#pragma once

#include <string>

#include "Platform/Core/LoadableModule.h"

namespace qv {

// What the sound module gives: libcanberra and its half-dozen libraries cost every start-up
// though a sound plays only after a run, so they are loaded with the first sound.
class SoundBackend {
public:
    virtual ~SoundBackend() = default;
    // Starts playing the file in the sound server and returns at once; false when there is no
    // sound server or it refused the file.
    virtual bool play(const std::string& file) = 0;
};

inline constexpr const char* kSoundBackendEntry = "qv_sound_backend";
inline constexpr unsigned kSoundBackendAbi = 1;

namespace sound_module {

const ModuleSpec& spec();

// The backend, loaded by the first call (from any thread); null, with the reason, when the
// module cannot be loaded.
const modules::Loaded<SoundBackend>& shared();

}  // namespace sound_module
}  // namespace qv
