#include <canberra.h>

#include "Services/Notifications/SoundBackend.h"

namespace qv {
namespace {

class CanberraSoundBackend final : public SoundBackend {
public:
    bool play(const std::string& file) override {
        ca_context* ctx = context();
        if (ctx == nullptr) return false;
        // Playback continues in libcanberra's backend; only the start is known here.
        return ca_context_play(ctx, 0, CA_PROP_MEDIA_FILENAME, file.c_str(), CA_PROP_MEDIA_ROLE,
                               "event", nullptr) == CA_SUCCESS;
    }

private:
    // Created on first use and kept for the life of the process; null when libcanberra has no
    // usable backend, which makes every later play a no-op.
    static ca_context* context() {
        static ca_context* shared = [] {
            ca_context* created = nullptr;
            if (ca_context_create(&created) != CA_SUCCESS) return static_cast<ca_context*>(nullptr);
            ca_context_change_props(created, CA_PROP_APPLICATION_NAME, "Quorvane",
                                    CA_PROP_APPLICATION_ID, "app.quorvane.Quorvane", nullptr);
            return created;
        }();
        return shared;
    }
};

}  // namespace
}  // namespace qv

// The program finds the backend by this name, through GModule.
extern "C" __attribute__((visibility("default"))) qv::SoundBackend* qv_sound_backend(unsigned abi) {
    if (abi != qv::kSoundBackendAbi) return nullptr;
    static qv::CanberraSoundBackend backend;
    return &backend;
}
