#include "Platform/Core/SecretStore.h"

#include <libsecret/secret.h>

#include "Platform/Core/Async.h"
#include "Platform/Core/BuildInfo.h"

namespace qv {

namespace {

const SecretSchema* schema() {
    static const SecretSchema kSchema = {
        kAppId,
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &kSchema;
}

struct Attributes {
    GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
    Attributes(const std::string& service, const std::string& account) {
        g_hash_table_insert(table, const_cast<char*>("service"), const_cast<char*>(service.c_str()));
        g_hash_table_insert(table, const_cast<char*>("account"), const_cast<char*>(account.c_str()));
    }
    ~Attributes() { g_hash_table_unref(table); }
};

// The label names the account only; the secret never appears in it.
std::string labelFor(const std::string& account) { return "Quorvane: " + account; }

Error secretError(GError* error) {
    // libsecret's messages never carry the secret itself.
    Error e{ErrorCode::Unavailable, error && error->message ? error->message : "secret service failed"};
    if (error && error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CANCELLED) {
        e.code = ErrorCode::Cancelled;
    }
    if (error) g_error_free(error);
    return e;
}

std::optional<std::string> takeSecret(gchar* secret) {
    if (secret == nullptr) return std::nullopt;
    std::string out(secret);
    secret_password_free(secret);
    return out;
}

}  // namespace

LibsecretStore::LibsecretStore(std::string service) : service_(std::move(service)) {}

Task<Result<std::optional<std::string>>> LibsecretStore::read(std::string account) {
    Attributes attrs(service_, account);
    auto result = co_await AsyncCall([&](GAsyncReadyCallback cb, gpointer data) {
        secret_password_lookupv(schema(), attrs.table, nullptr, cb, data);
    });
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_finish(result.get(), &error);
    if (error != nullptr) co_return std::unexpected(secretError(error));
    co_return takeSecret(secret);
}

Task<Result<void>> LibsecretStore::write(std::string account, std::string secret) {
    Attributes attrs(service_, account);
    std::string label = labelFor(account);
    auto result = co_await AsyncCall([&](GAsyncReadyCallback cb, gpointer data) {
        secret_password_storev(schema(), attrs.table, SECRET_COLLECTION_DEFAULT, label.c_str(),
                               secret.c_str(), nullptr, cb, data);
    });
    GError* error = nullptr;
    if (!secret_password_store_finish(result.get(), &error)) co_return std::unexpected(secretError(error));
    co_return Result<void>();
}

Task<Result<void>> LibsecretStore::remove(std::string account) {
    Attributes attrs(service_, account);
    auto result = co_await AsyncCall([&](GAsyncReadyCallback cb, gpointer data) {
        secret_password_clearv(schema(), attrs.table, nullptr, cb, data);
    });
    GError* error = nullptr;
    secret_password_clear_finish(result.get(), &error);
    if (error != nullptr) co_return std::unexpected(secretError(error));
    co_return Result<void>();
}

Result<std::optional<std::string>> LibsecretStore::readSync(const std::string& account) {
    Attributes attrs(service_, account);
    GError* error = nullptr;
    gchar* secret = secret_password_lookupv_sync(schema(), attrs.table, nullptr, &error);
    if (error != nullptr) return std::unexpected(secretError(error));
    return takeSecret(secret);
}

Result<void> LibsecretStore::writeSync(const std::string& account, const std::string& secret) {
    Attributes attrs(service_, account);
    GError* error = nullptr;
    if (!secret_password_storev_sync(schema(), attrs.table, SECRET_COLLECTION_DEFAULT,
                                     labelFor(account).c_str(), secret.c_str(), nullptr, &error)) {
        return std::unexpected(secretError(error));
    }
    return {};
}

Result<void> LibsecretStore::removeSync(const std::string& account) {
    Attributes attrs(service_, account);
    GError* error = nullptr;
    secret_password_clearv_sync(schema(), attrs.table, nullptr, &error);
    if (error != nullptr) return std::unexpected(secretError(error));
    return {};
}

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
    items_[account] = secret;
    return {};
}
Result<void> MemorySecretStore::removeSync(const std::string& account) {
    items_.erase(account);
    return {};
}

}  // namespace qv
