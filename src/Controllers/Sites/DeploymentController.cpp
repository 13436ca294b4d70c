/*
 * Holds the deployment sheet's host texts and its hook and deploy work for one site. Saving and
 * triggering update the state and emit the change signal, then detach a coroutine of Access for
 * the slow part; appearing detaches a load. Each coroutine holds the controller weakly and locks
 * it again after its wait, so an answer for a closed sheet is dropped.
 */
#include "Controllers/Sites/DeploymentController.h"

#include <utility>

#include "Controllers/Sites/AddSiteForm.h"
#include "Platform/Core/Keychain.h"
#include "Platform/Core/Text.h"
#include "Services/Deploy/DeploymentService.h"

namespace qv {

const std::chrono::milliseconds DeploymentController::kDefaultHookTimeout =
    DeploymentService::kHookTimeout;

// A host gets either a hint or a note, not both; a value outside the enumerators ends in empty
// texts with neither.
DeploymentHostText deploymentHostText(DeploymentType deployment) {
    switch (deployment) {
        case DeploymentType::CloudflarePages:
            return {"Cloudflare Pages", "cloud.fill",
                    "Cloudflare dashboard → Workers & Pages → your project → Settings → Builds → "
                    "Deploy Hooks.",
                    std::nullopt};
        case DeploymentType::Vercel:
            return {"Vercel", "triangle.fill", "Vercel → Project → Settings → Git → Deploy Hooks.",
                    std::nullopt};
        case DeploymentType::Netlify:
            return {"Netlify", "network",
                    "Netlify → Site → Site configuration → Build & deploy → Build hooks.",
                    std::nullopt};
        case DeploymentType::GithubPages:
            return {"GitHub Pages", "book.pages", std::nullopt,
                    "GitHub Pages rebuilds automatically on push — no hook needed."};
        case DeploymentType::SshFtp:
            return {"SSH/SFTP", "terminal", std::nullopt,
                    "SSH/SFTP has no automation here — sync your build to the server manually."};
    }
    return {};
}

bool deployResultIsSuccess(const DeployResult& result) {
    switch (result.kind) {
        case DeployResult::Kind::Triggered:
        case DeployResult::Kind::AutoDeployed:
        case DeployResult::Kind::Manual:
            return true;
        case DeployResult::Kind::NoHook:
        case DeployResult::Kind::Failed:
            return false;
    }
    return false;
}

// Nested so that the coroutines reach the private state. What they need across a wait comes in as
// by-value parameters, which live in the coroutine frame and not in the controller.
struct DeploymentController::Access {
    static Task<void> load(std::weak_ptr<DeploymentController> weak,
                           std::shared_ptr<Keychain> keychain, Uuid site, std::uint64_t ticket) {
        auto read = keychain->getAsync(DeploymentService::hookKey(site));
        std::optional<std::string> stored = co_await std::move(read);
        auto self = weak.lock();
        // Checked after the wait: if the sheet appeared twice, ticket 1 finds the counter at 2 and
        // its answer is dropped. Typed text also wins, as edited_ stays set once the field was
        // changed.
        if (!self || self->loadGeneration_ != ticket || self->edited_) co_return;
        self->hookURL_ = stored ? text::trim(*stored) : std::string();
        self->changed_.emit();
    }

    static Task<void> save(std::weak_ptr<DeploymentController> weak,
                           std::shared_ptr<Keychain> keychain, Uuid site, std::string hook) {
        auto write = keychain->store()->write(DeploymentService::hookKey(site), std::move(hook));
        (void)co_await std::move(write);
        if (auto self = weak.lock()) {
            self->result_.reset();
            self->changed_.emit();
        }
    }

    static Task<void> trigger(std::weak_ptr<DeploymentController> weak, DeploymentService service,
                              SiteWorkspace site) {
        auto fire = service.trigger(std::move(site));
        DeployResult result = co_await std::move(fire);
        if (auto self = weak.lock()) {
            self->result_ = std::move(result);
            self->deploying_ = false;
            self->changed_.emit();
        }
    }
};

std::shared_ptr<DeploymentController> DeploymentController::create(Dependencies dependencies,
                                                                   SiteWorkspace site) {
    // make_shared cannot reach the private constructor; shared ownership is what makes
    // weak_from_this work in the methods below.
    return std::shared_ptr<DeploymentController>(
        new DeploymentController(std::move(dependencies), std::move(site)));
}

DeploymentController::DeploymentController(Dependencies dependencies, SiteWorkspace site)
    : deps_(std::move(dependencies)), site_(std::move(site)) {}

void DeploymentController::appeared() {
    detach(Access::load(weak_from_this(), deps_.keychain, site_.id, ++loadGeneration_));
}

void DeploymentController::setHookURL(std::string text) {
    // Equal text returns early, so a listener writing the same value back neither marks the field
    // edited nor emits again.
    if (text == hookURL_) return;
    hookURL_ = std::move(text);
    edited_ = true;
    changed_.emit();
}

void DeploymentController::saveHook() {
    std::string hook = text::trim(hookURL_);
    // A blank field skips the rule, so an empty hook can be saved. The assignment also clears the
    // message of an earlier refusal.
    hookProblem_ = hook.empty() ? std::nullopt : add_site_rules::hookProblem(hook);
    if (hookProblem_) {
        changed_.emit();
        return;
    }
    changed_.emit();
    detach(Access::save(weak_from_this(), deps_.keychain, site_.id, std::move(hook)));
}

void DeploymentController::trigger() {
    if (deploying_) return;
    // Set before the coroutine starts, because its end clears the flag; set afterwards, a run that
    // finished at once would leave it stuck at true.
    deploying_ = true;
    changed_.emit();
    DeploymentService service(*deps_.keychain, deps_.http, deps_.hookTimeout);
    detach(Access::trigger(weak_from_this(), std::move(service), site_));
}

}  // namespace qv
