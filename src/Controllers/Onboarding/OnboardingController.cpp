#include "Controllers/Onboarding/OnboardingController.h"

#include "Services/Settings/SettingsStore.h"

namespace qv {

OnboardingController::OnboardingController(Dependencies dependencies)
    : settings_(std::move(dependencies.settings)), pages_(dependencies.pages) {}

std::string_view OnboardingController::mainButtonTitle() const {
    return isLastPage() ? "Get Started" : "Continue";
}

void OnboardingController::advance() {
    if (isLastPage()) {
        complete();
        return;
    }
    ++page_;
    pageChanged_.emit();
}

void OnboardingController::back() {
    if (!showsBack()) return;
    --page_;
    pageChanged_.emit();
}

void OnboardingController::skip() { complete(); }

void OnboardingController::complete() {
    // The store saves its file on the change; the window's root view follows the flag.
    if (settings_) settings_->setHasCompletedOnboarding(true);
}

}  // namespace qv
