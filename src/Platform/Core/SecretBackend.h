#pragma once

#include <gio/gio.h>

#include "Platform/Core/LoadableModule.h"

namespace qv {

// The attributes an item is stored and found by. Look-ups match service and account only, so
// an item another tool made without our schema is found too.
struct SecretItemName {
    const char* schema;
    const char* service;
    const char* account;
};

// What the secret module gives: linking libsecret cost every start-up millions of instructions
// in the loader, though the keyring is opened only after the first frame, so it is loaded with
// the first secret. Each call is libsecret's secret_password_* of the same name, on the default
// collection. Main thread only.
class SecretBackend {
public:
    virtual ~SecretBackend() = default;
    virtual void lookupAsync(const SecretItemName& item, GAsyncReadyCallback callback,
                             gpointer data) = 0;
    // The secret, or null when there is none or with `error` set; give it back to freeSecret.
    virtual char* lookupFinish(GAsyncResult* result, GError** error) = 0;
    virtual char* lookupSync(const SecretItemName& item, GError** error) = 0;
    virtual void storeAsync(const SecretItemName& item, const char* label, const char* secret,
                            GAsyncReadyCallback callback, gpointer data) = 0;
    virtual bool storeFinish(GAsyncResult* result, GError** error) = 0;
    virtual bool storeSync(const SecretItemName& item, const char* label, const char* secret,
                           GError** error) = 0;
    // Clearing a missing item sets no error.
    virtual void clearAsync(const SecretItemName& item, GAsyncReadyCallback callback,
                            gpointer data) = 0;
    virtual void clearFinish(GAsyncResult* result, GError** error) = 0;
    virtual void clearSync(const SecretItemName& item, GError** error) = 0;
    // Wipes the secret's memory as it frees it.
    virtual void freeSecret(char* secret) = 0;
};

inline constexpr const char* kSecretBackendEntry = "qv_secret_backend";
inline constexpr unsigned kSecretBackendAbi = 1;

namespace secret_module {

const ModuleSpec& spec();

// The backend, loaded by the first call; null, with the reason, when the module cannot be
// loaded.
const modules::Loaded<SecretBackend>& shared();

}  // namespace secret_module
}  // namespace qv
