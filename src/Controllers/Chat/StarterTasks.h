#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DesignSystem/Theme.h"
#include "Models/DeploymentType.h"
#include "Models/SiteWorkspace.h"
#include "Models/TechStack.h"

namespace qv {

// One suggested task of the empty chat; the title is its identity.
struct AgentTemplate {
    std::string title;
    std::string subtitle;
    std::string icon;
    Theme::Accent accent = Theme::Accent::Primary;
    std::string prompt;
    std::vector<TechStack> stacks;
    std::vector<DeploymentType> deployments;

    const std::string& id() const { return title; }
};

// The starter tasks and how they are ranked and worded for the active site.
struct StarterTasks {
    StarterTasks() = delete;

    // The fixed table of thirteen tasks, built once.
    static const std::vector<AgentTemplate>& templates();
    // 2 when the site's stack is one the task names, plus 1 when its host is.
    static int recommendationScore(const AgentTemplate& task, const SiteWorkspace& site);
    // Table order without a site; highest score first, ties in table order, with one.
    static std::vector<AgentTemplate> ordered(const std::optional<SiteWorkspace>& site);
    static bool isRecommended(const AgentTemplate& task, const std::optional<SiteWorkspace>& site);
    // The text a card puts into the message field: a line naming the site's stack and host,
    // an empty line, then the task's prompt; the prompt alone without a site.
    static std::string contextualPrompt(const AgentTemplate& task,
                                        const std::optional<SiteWorkspace>& site);

    // Grid columns at a pane width: 4 from 1360, 3 from 1100, 2 from 620, else 1.
    static int columns(double width);
    // Wide sizes from 720 on.
    static bool isWide(double width);
};

}  // namespace qv
