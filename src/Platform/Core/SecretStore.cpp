/*
 * Keeps secrets by account, either in the desktop keyring through the loaded secret module or in
 * memory. Keyring operations share one path: backend() gives the module or an Unavailable error,
 * itemFor() names the item, the module does the work, and secretError() turns a GError into an
 * Error. The asynchronous forms start the call, suspend until its callback and then finish it,
 * while the Sync forms block. In both stores a missing secret is a successful read that holds
 * nullopt.
 */
#include "Platform/Core/SecretStore.h"

#include "Platform/Core/Async.h"
#include "Platform/Core/BuildInfo.h"
#include "Platform/Core/SecretBackend.h"

namespace qv {

namespace {

// The item borrows the characters of both strings, so they must outlive every use of it.
SecretItemName itemFor(const std::string& service, const std::string& account) {
    return {kAppId, service.c_str(), account.c_str()};
}

// The label names the account only; the secret never appears in it.
std::string labelFor(const std::string& account) { return "Quorvane: " + account; }

// Takes over the error and frees it, so a caller must not use it afterwards. Null is accepted and
// gives the general message. Only GIO's cancelled code becomes Cancelled; everything else is
// Unavailable.
Error secretError(GError* error) {
    // libsecret's messages never carry the secret itself.
    Error e{ErrorCode::Unavailable,
            error && error->message ? error->message : "secret service failed"};
    if (error && error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CANCELLED) {
        e.code = ErrorCode::Cancelled;
    }
    if (error) g_error_free(error);
    return e;
}

// The copy has to come before freeSecret(), which wipes the memory. Null means no item, whereas a
// stored empty secret comes back as an empty string.
std::optional<std::string> takeSecret(SecretBackend& secrets, gchar* secret) {
    if (secret == nullptr) return std::nullopt;
    std::string out(secret);
    secrets.freeSecret(secret);
    return out;
}

}  // namespace

LibsecretStore::LibsecretStore(std::string service) : service_(std::move(service)) {}

// With a backend given here, backend() finds it set and does not load the shared module.
LibsecretStore::LibsecretStore(std::string service, modules::Loaded<SecretBackend> backend)
    : service_(std::move(service)), backend_(std::move(backend)) {}

Result<SecretBackend*> LibsecretStore::backend() {
    // Loading waits for the first operation on a secret. The outcome is kept, failure included, so
    // this store gives the same answer from then on.
    if (!backend_) backend_ = secret_module::shared();
    // The same failure as a desktop without a secret service.
    if (backend_->object == nullptr) {
        return fail(ErrorCode::Unavailable,
                    "the secret module is not available: " + backend_->error);
    }
    return backend_->object;
}

// The account comes by value so that it lives in the coroutine's frame: `item` points into it. The
// service name is borrowed from the store, which must still exist when the look-up starts.
Task<Result<std::optional<std::string>>> LibsecretStore::read(std::string account) {
    Result<SecretBackend*> loaded = backend();
    if (!loaded) co_return std::unexpected(loaded.error());
    SecretBackend* secrets = *loaded;
    const SecretItemName item = itemFor(service_, account);
    auto result = co_await AsyncCall(
        [&](GAsyncReadyCallback cb, gpointer data) { secrets->lookupAsync(item, cb, data); });
    GError* error = nullptr;
    gchar* secret = secrets->lookupFinish(result.get(), &error);
    // A null secret can mean a missing item or a failure; only the error tells them apart, so it
    // is tested first.
    if (error != nullptr) co_return std::unexpected(secretError(error));
    co_return takeSecret(*secrets, secret);
}

Task<Result<void>> LibsecretStore::write(std::string account, std::string secret) {
    Result<SecretBackend*> loaded = backend();
    if (!loaded) co_return std::unexpected(loaded.error());
    SecretBackend* secrets = *loaded;
    const SecretItemName item = itemFor(service_, account);
    std::string label = labelFor(account);
    auto result = co_await AsyncCall([&](GAsyncReadyCallback cb, gpointer data) {
        secrets->storeAsync(item, label.c_str(), secret.c_str(), cb, data);
    });
    GError* error = nullptr;
    // The returned flag decides here, not the error: a false without a GError still becomes a
    // failure, with the general message.
    if (!secrets->storeFinish(result.get(), &error)) {
        co_return std::unexpected(secretError(error));
    }
    co_return Result<void>();
}

Task<Result<void>> LibsecretStore::remove(std::string account) {
    Result<SecretBackend*> loaded = backend();
    if (!loaded) co_return std::unexpected(loaded.error());
    SecretBackend* secrets = *loaded;
    const SecretItemName item = itemFor(service_, account);
    auto result = co_await AsyncCall(
        [&](GAsyncReadyCallback cb, gpointer data) { secrets->clearAsync(item, cb, data); });
    GError* error = nullptr;
    // Clearing returns nothing, so the error is the only sign of failure; a missing item sets
    // none.
    secrets->clearFinish(result.get(), &error);
    if (error != nullptr) co_return std::unexpected(secretError(error));
    co_return Result<void>();
}

Result<std::optional<std::string>> LibsecretStore::readSync(const std::string& account) {
    Result<SecretBackend*> loaded = backend();
    if (!loaded) return std::unexpected(loaded.error());
    SecretBackend* secrets = *loaded;
    GError* error = nullptr;
    gchar* secret = secrets->lookupSync(itemFor(service_, account), &error);
    if (error != nullptr) return std::unexpected(secretError(error));
    return takeSecret(*secrets, secret);
}

Result<void> LibsecretStore::writeSync(const std::string& account, const std::string& secret) {
    Result<SecretBackend*> loaded = backend();
    if (!loaded) return std::unexpected(loaded.error());
    SecretBackend* secrets = *loaded;
    GError* error = nullptr;
    // The temporary label and item live until the end of the full expression, so their pointers
    // stay valid throughout the blocking call.
    if (!secrets->storeSync(itemFor(service_, account), labelFor(account).c_str(), secret.c_str(),
                            &error)) {
        return std::unexpected(secretError(error));
    }
    return {};
}

Result<void> LibsecretStore::removeSync(const std::string& account) {
    Result<SecretBackend*> loaded = backend();
    if (!loaded) return std::unexpected(loaded.error());
    SecretBackend* secrets = *loaded;
    GError* error = nullptr;
    secrets->clearSync(itemFor(service_, account), &error);
    if (error != nullptr) return std::unexpected(secretError(error));
    return {};
}

// The asynchronous forms of the memory store await nothing and pass on what the Sync forms return,
// so both share one behaviour.
Task<Result<std::optional<std::string>>> MemorySecretStore::read(std::string account) {
    co_return readSync(account);
}
Task<Result<void>> MemorySecretStore::write(std::string account, std::string secret) {
    co_return writeSync(account, secret);
}
Task<Result<void>> MemorySecretStore::remove(std::string account) { co_return removeSync(account); }

Result<std::optional<std::string>> MemorySecretStore::readSync(const std::string& account) {
    auto it = items_.find(account);
    if (it == items_.end()) return std::optional<std::string>();
    return std::optional<std::string>(it->second);
}
Result<void> MemorySecretStore::writeSync(const std::string& account, const std::string& secret) {
    // Adds the account or replaces the secret it had.
    items_[account] = secret;
    return {};
}
Result<void> MemorySecretStore::removeSync(const std::string& account) {
    // Erasing an account that is not there does nothing and still succeeds, as in the keyring
    // store.
    items_.erase(account);
    return {};
}

}  // namespace qv
