#pragma once

#include <map>
#include <optional>
#include <string>

#include "Platform/Core/Error.h"
#include "Platform/Core/LoadableModule.h"
#include "Platform/Core/Task.h"

namespace qv {

class SecretBackend;

// Secrets keyed by account name ("github.token", "apikey.openai", ...). Values never leave
// through logs or error details.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    virtual Task<Result<std::optional<std::string>>> read(std::string account) = 0;
    // Replaces any existing value in one step.
    virtual Task<Result<void>> write(std::string account, std::string secret) = 0;
    // Removing a missing item is not an error.
    virtual Task<Result<void>> remove(std::string account) = 0;

    // Blocking forms for the few callers that cannot await (start-up, shutdown); they wait on the
    // secret service over D-Bus.
    virtual Result<std::optional<std::string>> readSync(const std::string& account) = 0;
    virtual Result<void> writeSync(const std::string& account, const std::string& secret) = 0;
    virtual Result<void> removeSync(const std::string& account) = 0;
};

// The desktop's Secret Service (gnome-keyring and friends) through libsecret. Items carry the
// attributes service = `service` and account; look-ups match the attributes only, so an item made
// with `secret-tool store service app.quorvane.Quorvane account NAME` is found too. libsecret
// comes with the secret module, loaded by the first call; without it every call fails as when
// there is no secret service, and nothing is kept anywhere else.
class LibsecretStore final : public SecretStore {
public:
    explicit LibsecretStore(std::string service);
    // Over the module as `backend` was loaded, in place of the shared one.
    LibsecretStore(std::string service, modules::Loaded<SecretBackend> backend);

    Task<Result<std::optional<std::string>>> read(std::string account) override;
    Task<Result<void>> write(std::string account, std::string secret) override;
    Task<Result<void>> remove(std::string account) override;
    Result<std::optional<std::string>> readSync(const std::string& account) override;
    Result<void> writeSync(const std::string& account, const std::string& secret) override;
    Result<void> removeSync(const std::string& account) override;

private:
    Result<SecretBackend*> backend();

    std::string service_;
    std::optional<modules::Loaded<SecretBackend>> backend_;
};

// For tests and for runs without a secret service.
class MemorySecretStore final : public SecretStore {
public:
    Task<Result<std::optional<std::string>>> read(std::string account) override;
    Task<Result<void>> write(std::string account, std::string secret) override;
    Task<Result<void>> remove(std::string account) override;
    Result<std::optional<std::string>> readSync(const std::string& account) override;
    Result<void> writeSync(const std::string& account, const std::string& secret) override;
    Result<void> removeSync(const std::string& account) override;

    const std::map<std::string, std::string>& items() const { return items_; }

private:
    std::map<std::string, std::string> items_;
};

}  // namespace qv
