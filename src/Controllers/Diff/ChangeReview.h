#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DesignSystem/RiskLevel.h"
#include "DesignSystem/Theme.h"
#include "Models/ChangeCategory.h"
#include "Models/DeploymentType.h"
#include "Models/PendingChange.h"

namespace qv {

// What the review sheet says about a staged change, apart from its diff.
struct ChangeReview {
    ChangeReview() = delete;

    // "secret", "external script" or "eval" anywhere in the findings joined without a
    // separator (any case) is high; other findings are medium; none is clean.
    static RiskLevel riskLevel(const std::vector<std::string>& risks);
    // Added and removed lines; a new file counts its non-empty lines as added.
    static PendingChange::DiffCounts counts(const PendingChange& change);
    // A change without old content that is not a deletion.
    static bool isNewFile(const PendingChange& change);
    // How the host redeploys after a commit.
    static std::string deploymentNote(DeploymentType deployment);
    static std::string_view categorySymbol(ChangeCategory category);
};

}  // namespace qv
