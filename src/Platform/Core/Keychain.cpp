#include "Platform/Core/Keychain.h"

#include <utility>

#include "Platform/Core/Text.h"

namespace qv {

namespace {

std::optional<std::string> usable(Result<std::optional<std::string>> read) {
    if (!read || !*read || !text::isValidUtf8(**read)) {
        return std::nullopt;
    }
    return std::move(**read);
}

Task<std::optional<std::string>> readFrom(std::shared_ptr<SecretStore> store, std::string key) {
    Result<std::optional<std::string>> read = co_await store->read(std::move(key));
    co_return usable(std::move(read));
}

}  // namespace

Keychain::Keychain(std::shared_ptr<SecretStore> store) : store_(std::move(store)) {}

std::optional<std::string> Keychain::get(const std::string& key) const {
    return usable(store_->readSync(key));
}

void Keychain::set(const std::string& value, const std::string& key) {
    // The secret service takes a C string: a NUL would silently cut the secret short.
    if (!text::isValidUtf8(value) || value.find('\0') != std::string::npos) {
        return;
    }
    (void)store_->writeSync(key, value);
}

void Keychain::remove(const std::string& key) { (void)store_->removeSync(key); }

Task<std::optional<std::string>> Keychain::getAsync(std::string key) const {
    return readFrom(store_, std::move(key));
}

std::string Keychain::githubTokenKey(const std::optional<Uuid>& account) {
    if (!account) {
        return "github.token";
    }
    return "github." + account->str();
}

}  // namespace qv
