#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "DesignSystem/Theme.h"
#include "Models/ToolEvent.h"

namespace qv {

// One row of the "Agent activity" card: the tool events of one category, in arrival order.
struct ToolActivityGroup {
    // "explore", "read", "inspect", "edit", "check" or "review".
    std::string id;
    std::string title;
    std::string icon;
    std::vector<ToolEvent> events;

    bool operator==(const ToolActivityGroup&) const = default;

    // The category key of one event, by keywords in its lower-cased name.
    static std::string_view category(const ToolEvent& event);
    // The non-empty categories in their fixed order, whatever order the events came in.
    static std::vector<ToolActivityGroup> group(const std::vector<ToolEvent>& events);

    bool hasRunning() const;
    bool hasFailure() const;
    // "3 operations", "1 operation", "3 operations · 1 failed".
    std::string summary() const;
    // Failure wins over running, running over success.
    ThemeToken tint() const;

    // The status symbol of one event line and its tint.
    static std::string_view statusIcon(const ToolEvent& event);
    static ThemeToken statusTint(ToolEvent::Status status);
};

}  // namespace qv
