#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "Models/SiteWorkspace.h"
#include "Platform/Core/Cancellable.h"
#include "Platform/Core/Http.h"
#include "Platform/Core/Keychain.h"
#include "Platform/Core/Task.h"
#include "Platform/Core/Uuid.h"
#include "Services/Deploy/DeployResult.h"

namespace qv {

// Tells a site's host to rebuild after a commit: nothing for hosts that build on push, a POST to
// the stored deploy hook for hook hosts, a reminder for sites synced by hand. Holds no state;
// overlapping triggers are independent requests.
class DeploymentService {
public:
    static constexpr std::chrono::seconds kHookTimeout{20};
    // The hook's whole answer, however slowly it comes, is over within this many idle limits.
    static constexpr int kHookTotalTimeouts = 3;
    // A hook's answer is only looked at for its status; its body is read up to this and no
    // further, and a 2xx status is a triggered build whatever the body does.
    static constexpr std::size_t kHookReplyBytes = 64 * 1024;

    // Without an HTTP client a new one is made.
    explicit DeploymentService(Keychain keychain, std::shared_ptr<HttpClient> http = nullptr,
                               std::chrono::milliseconds hookTimeout = kHookTimeout);

    // "deployhook." followed by the site's UUID.
    static std::string hookKey(const Uuid& siteID);

    // The stored hook URL, trimmed; absent when missing or blank. Blocks on the secret service.
    std::optional<std::string> hookURL(const Uuid& siteID) const;

    // Never fails: every problem becomes a DeployResult.
    Task<DeployResult> trigger(SiteWorkspace site, Cancellable cancel = Cancellable()) const;

private:
    Keychain keychain_;
    std::shared_ptr<HttpClient> http_;
    std::chrono::milliseconds hookTimeout_;
};

}  // namespace qv
