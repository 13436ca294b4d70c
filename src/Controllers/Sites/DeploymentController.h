#pragma once

#include <sigc++/signal.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Models/DeployResult.h"
#include "Models/DeploymentType.h"
#include "Models/SiteWorkspace.h"

namespace qv {

class HttpClient;
class Keychain;

// What the deployment sheet says about a host.
struct DeploymentHostText {
    std::string heading;
    std::string symbol;
    // The hint under the hook field, for hosts with a hook form.
    std::optional<std::string> hint;
    // The sentence shown instead of a hook form.
    std::optional<std::string> note;
};

DeploymentHostText deploymentHostText(DeploymentType deployment);

// How the sheet's banner shows a result: a success or a warning.
bool deployResultIsSuccess(const DeployResult& result);

// The deployment sheet's state and work for one site: the hook field loaded from the keyring,
// "Save Hook" and "Trigger Deploy". A trigger keeps running when the sheet closes; its answer is
// then dropped. Main thread only; create with `create`.
class DeploymentController : public std::enable_shared_from_this<DeploymentController> {
public:
    // The deployment service's own bound on a hook request.
    static const std::chrono::milliseconds kDefaultHookTimeout;

    struct Dependencies {
        std::shared_ptr<Keychain> keychain;
        std::shared_ptr<HttpClient> http;
        std::chrono::milliseconds hookTimeout = kDefaultHookTimeout;
    };

    static std::shared_ptr<DeploymentController> create(Dependencies dependencies,
                                                        SiteWorkspace site);

    const SiteWorkspace& site() const { return site_; }
    const std::string& hookURL() const { return hookURL_; }
    const std::optional<DeployResult>& result() const { return result_; }
    bool isDeploying() const { return deploying_; }
    // The hook rule's message after a refused "Save Hook".
    const std::optional<std::string>& hookProblem() const { return hookProblem_; }

    // Loads the stored hook into the field, unless the user has typed by the time it arrives.
    void appeared();
    void setHookURL(std::string text);
    // Stores the trimmed field when it passes the hook rule (a blank field stores an empty value),
    // then removes the banner.
    void saveHook();
    void trigger();

    sigc::signal<void()>& signalChanged() { return changed_; }

private:
    DeploymentController(Dependencies dependencies, SiteWorkspace site);
    struct Access;

    Dependencies deps_;
    SiteWorkspace site_;
    std::string hookURL_;
    bool edited_ = false;
    std::uint64_t loadGeneration_ = 0;
    std::optional<DeployResult> result_;
    bool deploying_ = false;
    std::optional<std::string> hookProblem_;
    sigc::signal<void()> changed_;
};

}  // namespace qv
