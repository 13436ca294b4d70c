#include "Services/Deploy/DeploymentService.h"

#include <glib.h>

#include <utility>

#include "Platform/Core/Text.h"

namespace qv {

namespace {

std::optional<std::string> usableHook(const std::optional<std::string>& stored) {
    if (!stored) return std::nullopt;
    std::string trimmed = text::trim(*stored);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

Task<DeployResult> post(std::shared_ptr<HttpClient> http, std::string url,
                        std::chrono::milliseconds timeout, Cancellable cancel) {
    if (!g_uri_is_valid(url.c_str(), G_URI_FLAGS_NONE, nullptr)) co_return DeployResult::noHook();
    // The hook URL is itself the credential: it goes over https only (plain http only to this
    // machine), so it never crosses the network in clear.
    if (!checkCredentialUrl(url)) {
        co_return DeployResult::failed("The deploy hook URL must start with https://.");
    }
    HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.headers = {{"User-Agent", "Quorvane"}};
    request.timeout = timeout;
    request.totalTimeout = timeout * DeploymentService::kHookTotalTimeouts;
    request.carriesCredentials = true;
    // The transport's own detail may name the URL; the user sees only the kind of failure.
    auto opening = http->open(std::move(request), cancel);
    auto opened = co_await std::move(opening);
    if (!opened) co_return DeployResult::failed(std::string(userMessage(opened.error().code)));
    const int status = opened->status();
    // Only the status counts: the body is read to its end, its bound or the total limit,
    // whichever comes first, and what became of it changes nothing. A hook that answered 2xx
    // has a build running, whatever its body does next.
    auto reading = opened->readAll(DeploymentService::kHookReplyBytes);
    co_await std::move(reading);
    if (status >= 200 && status <= 299) co_return DeployResult::triggered();
    co_return DeployResult::failed("HTTP " + std::to_string(status));
}

Task<DeployResult> triggerFor(Keychain keychain, std::shared_ptr<HttpClient> http,
                              std::chrono::milliseconds timeout, SiteWorkspace site,
                              Cancellable cancel) {
    switch (site.deployment) {
        case DeploymentType::GithubPages:
            co_return DeployResult::autoDeployed();
        case DeploymentType::SshFtp:
            co_return DeployResult::manual();
        case DeploymentType::CloudflarePages:
        case DeploymentType::Vercel:
        case DeploymentType::Netlify:
            break;
    }
    auto read = keychain.getAsync(DeploymentService::hookKey(site.id));
    std::optional<std::string> stored = co_await std::move(read);
    auto hook = usableHook(stored);
    if (!hook) co_return DeployResult::noHook();
    auto fire = post(std::move(http), std::move(*hook), timeout, std::move(cancel));
    DeployResult result = co_await std::move(fire);
    co_return result;
}

}  // namespace

DeploymentService::DeploymentService(Keychain keychain, std::shared_ptr<HttpClient> http,
                                     std::chrono::milliseconds hookTimeout)
    : keychain_(std::move(keychain)),
      http_(http ? std::move(http) : std::make_shared<HttpClient>()),
      hookTimeout_(hookTimeout) {}

std::string DeploymentService::hookKey(const Uuid& siteID) { return "deployhook." + siteID.str(); }

std::optional<std::string> DeploymentService::hookURL(const Uuid& siteID) const {
    return usableHook(keychain_.get(hookKey(siteID)));
}

Task<DeployResult> DeploymentService::trigger(SiteWorkspace site, Cancellable cancel) const {
    return triggerFor(keychain_, http_, hookTimeout_, std::move(site), std::move(cancel));
}

}  // namespace qv
