/*
 * Derives what is shown beside a staged change's diff, keeping no state: risk level, line counts,
 * new-file mark, redeploy note and icon name.
 */
#include "Controllers/Diff/ChangeReview.h"

#include "Engine/AgentEngine.h"
#include "Platform/Core/Text.h"

namespace qv {

RiskLevel ChangeReview::riskLevel(const std::vector<std::string>& risks) {
    if (risks.empty()) return RiskLevel::Clean;
    std::string joined;
    for (const std::string& risk : risks) joined += risk;
    const std::string lower = text::toLower(joined);
    // The text is lowered first, so a phrase added here must be in lower case or it can never
    // match.
    for (std::string_view phrase : {"secret", "external script", "eval"}) {
        if (lower.find(phrase) != std::string::npos) return RiskLevel::High;
    }
    return RiskLevel::Medium;
}

PendingChange::DiffCounts ChangeReview::counts(const PendingChange& change) {
    if (change.oldContent) return PendingChange::diffCounts(*change.oldContent, change.newContent);
    PendingChange::DiffCounts counts;
    std::size_t start = 0;
    const std::string& text = change.newContent;
    // The bound includes the size itself, so a last line without a break is handled too. Empty
    // spans add nothing: "a\n\nb\n" gives 2 added lines.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) ++counts.added;
        start = end + 1;
    }
    return counts;
}

bool ChangeReview::isNewFile(const PendingChange& change) {
    return !change.oldContent && !change.isDeletion;
}

std::string ChangeReview::deploymentNote(DeploymentType deployment) {
    return AgentEngine::deploymentNote(deployment);
}

std::string_view ChangeReview::categorySymbol(ChangeCategory category) {
    switch (category) {
        case ChangeCategory::Content:
            return "doc.text.fill";
        case ChangeCategory::Design:
            return "paintbrush.fill";
        case ChangeCategory::Structure:
            return "folder.fill";
        case ChangeCategory::Assets:
            return "photo.fill";
        case ChangeCategory::Other:
            return "doc.fill";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers can
    // warn when a new category is not handled.
    return "doc.fill";
}

}  // namespace qv
