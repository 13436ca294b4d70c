/*
 * Stores, finds and removes secrets through libsecret, each identified by a schema name plus the
 * attributes "service" and "account". Every operation builds an attribute table, fetches the
 * lasting schema for the item's name and passes both to libsecret. Asynchronous calls are
 * completed by the matching finish method from within the callback.
 */
#include <libsecret/secret.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Core/SecretBackend.h"

namespace qv {
namespace {

// The schema's name pointer refers to the string beside it, so the two must live together and stay
// at one address.
struct NamedSchema {
    std::string name;
    SecretSchema schema{};
};

// libsecret keeps the schema it was given until a call finishes, so each one lives on; the
// attributes after the two named ones stay zero, which ends the list.
const SecretSchema* schemaNamed(const char* name) {
    // Held through unique_ptr because growing the vector moves its elements; a moved short string
    // would leave schema.name dangling.
    static std::vector<std::unique_ptr<NamedSchema>> schemas;
    for (const auto& known : schemas) {
        if (known->name == name) return &known->schema;
    }
    NamedSchema& added = *schemas.emplace_back(std::make_unique<NamedSchema>());
    added.name = name;
    added.schema.name = added.name.c_str();
    // Lookups compare only the attributes, so an item with the same service and account is found
    // even if it was stored under another schema name.
    added.schema.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    added.schema.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    added.schema.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return &added.schema;
}

// Owns copies of the values: libsecret may hold the table past the call that starts.
struct Attributes {
    // The keys are string literals and need no freeing, hence the null key destructor; the copied
    // values are released with g_free.
    GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, g_free);
    explicit Attributes(const SecretItemName& item) {
        g_hash_table_insert(table, const_cast<char*>("service"), g_strdup(item.service));
        g_hash_table_insert(table, const_cast<char*>("account"), g_strdup(item.account));
    }
    // Drops only this object's reference; a running call that took its own keeps the table alive.
    ~Attributes() { g_hash_table_unref(table); }
    // A copy would share the table and release it twice.
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
};

class LibsecretBackend final : public SecretBackend {
public:
    void lookupAsync(const SecretItemName& item, GAsyncReadyCallback callback,
                     gpointer data) override {
        Attributes attributes(item);
        secret_password_lookupv(schemaNamed(item.schema), attributes.table, nullptr, callback,
                                data);
    }

    char* lookupFinish(GAsyncResult* result, GError** error) override {
        // Null means either no such item or a failure; only the error tells them apart. The caller
        // returns the text through freeSecret().
        return secret_password_lookup_finish(result, error);
    }

    char* lookupSync(const SecretItemName& item, GError** error) override {
        Attributes attributes(item);
        return secret_password_lookupv_sync(schemaNamed(item.schema), attributes.table, nullptr,
                                            error);
    }

    void storeAsync(const SecretItemName& item, const char* label, const char* secret,
                    GAsyncReadyCallback callback, gpointer data) override {
        Attributes attributes(item);
        // Storing under attributes that already exist in the default collection replaces that
        // item's secret.
        secret_password_storev(schemaNamed(item.schema), attributes.table,
                               SECRET_COLLECTION_DEFAULT, label, secret, nullptr, callback, data);
    }

    bool storeFinish(GAsyncResult* result, GError** error) override {
        return secret_password_store_finish(result, error);
    }

    bool storeSync(const SecretItemName& item, const char* label, const char* secret,
                   GError** error) override {
        Attributes attributes(item);
        return secret_password_storev_sync(schemaNamed(item.schema), attributes.table,
                                           SECRET_COLLECTION_DEFAULT, label, secret, nullptr,
                                           error);
    }

    void clearAsync(const SecretItemName& item, GAsyncReadyCallback callback,
                    gpointer data) override {
        Attributes attributes(item);
        secret_password_clearv(schemaNamed(item.schema), attributes.table, nullptr, callback, data);
    }

    void clearFinish(GAsyncResult* result, GError** error) override {
        // The boolean is ignored because it is also false when nothing matched; failures show in
        // the error.
        secret_password_clear_finish(result, error);
    }

    void clearSync(const SecretItemName& item, GError** error) override {
        Attributes attributes(item);
        secret_password_clearv_sync(schemaNamed(item.schema), attributes.table, nullptr, error);
    }

    // secret_password_free() wipes the memory before releasing it, which a plain g_free() would
    // not.
    void freeSecret(char* secret) override { secret_password_free(secret); }
};

}  // namespace
}  // namespace qv

// The program finds the backend by this name, through GModule.
extern "C" __attribute__((visibility("default"))) qv::SecretBackend* qv_secret_backend(
    unsigned abi) {
    if (abi != qv::kSecretBackendAbi) return nullptr;
    static qv::LibsecretBackend backend;
    return &backend;
}
