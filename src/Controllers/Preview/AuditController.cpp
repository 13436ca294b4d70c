/*
 * Keeps one audit sheet's findings and address together and passes its fix request on.
 */
#include "Controllers/Preview/AuditController.h"

#include <utility>

namespace qv {

AuditController::AuditController(std::vector<SiteAuditIssue> issues, std::string address,
                                 std::function<void()> onFix)
    : issues_(std::move(issues)), address_(std::move(address)), onFix_(std::move(onFix)) {}

void AuditController::setFindings(std::vector<SiteAuditIssue> issues, std::string address) {
    issues_ = std::move(issues);
    address_ = std::move(address);
    // Emitted after both fields are set, so listeners never see them mismatched.
    changed_.emit();
}

void AuditController::fix() {
    // Calling an empty std::function would throw.
    if (!canFix() || !onFix_) return;
    onFix_();
}

}  // namespace qv
