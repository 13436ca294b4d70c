#pragma once

#include <optional>
#include <string>
#include <vector>

#include "DesignSystem/TopBarMetrics.h"
#include "Models/SiteWorkspace.h"

namespace qv {

class SettingsStore;

// What the top bar's project control and its popover show, from the settings alone.
struct ProjectControlModel {
    static constexpr size_t kSearchThreshold = 8;

    std::optional<SiteWorkspace> active;
    bool ready = false;

    bool operator==(const ProjectControlModel&) const = default;

    static ProjectControlModel from(const SettingsStore& settings);

    // The site's name as shown (a long one cut), or "No project".
    std::string label() const;
    std::string tooltip() const;
    // "Project: NAME, ready|needs setup", or "Project: none connected".
    std::string accessibleLabel() const;
    // The tech-stack symbol, or "folder.badge.plus" without a site.
    std::string symbol() const;
    // The most width the name may take at a bar width.
    double nameMaxWidth(double barWidth) const;
    // The least width of the whole control at a bar width.
    static double minimumWidth(double barWidth);

    // The popover's rows: every site for an empty search (after trimming white space and line
    // breaks), else those whose lower-cased name or "owner/repo" contains the lower-cased text,
    // in stored order.
    static std::vector<SiteWorkspace> matches(const std::vector<SiteWorkspace>& sites,
                                              const std::string& search);
};

}  // namespace qv
