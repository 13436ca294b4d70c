/*
 * Sorts tool events into the category rows of the activity card and gives each row its text, icon
 * and tint. group asks category for the key of each event and keeps the rows that received one;
 * the row methods then read only the events stored in them. A group holds copies of its events, so
 * a later status change shows only after grouping again.
 */
#include "Controllers/Chat/ToolActivityGroup.h"

#include <array>

#include "Platform/Core/Text.h"

namespace qv {

namespace {

struct Category {
    std::string_view key;
    std::vector<std::string_view> keywords;
    std::string_view title;
    std::string_view icon;
};

// Row order does two jobs: it decides which keyword wins and it sets the order of the groups. A
// name such as list_tests holds both list and test and lands in explore, the earlier row.
const std::array<Category, 6>& categories() {
    static const std::array<Category, 6> table{{
        {"explore", {"list", "search"}, "Exploring project", "folder"},
        {"read", {"read"}, "Reading files", "doc.text.magnifyingglass"},
        {"inspect", {"browser", "screenshot", "inspect"}, "Inspecting live site", "safari"},
        {"edit", {"write", "edit", "patch"}, "Editing files", "pencil.line"},
        {"check", {"test", "build", "run"}, "Running checks", "checkmark.circle"},
        {"review", {}, "Reviewing changes", "doc.text"},
    }};
    return table;
}

}  // namespace

std::string_view ToolActivityGroup::category(const ToolEvent& event) {
    // The keywords are lower case, so the name has to be lowered before the search.
    const std::string name = text::toLower(event.name);
    for (const Category& row : categories()) {
        for (std::string_view keyword : row.keywords) {
            if (name.find(keyword) != std::string::npos) {
                return row.key;
            }
        }
    }
    // The last row has no keywords and is reached only here; this key has to equal that row's, or
    // group would drop the event.
    return "review";
}

std::vector<ToolActivityGroup> ToolActivityGroup::group(const std::vector<ToolEvent>& events) {
    std::vector<ToolActivityGroup> groups;
    for (const Category& row : categories()) {
        ToolActivityGroup group{
            std::string(row.key), std::string(row.title), std::string(row.icon), {}};
        for (const ToolEvent& event : events) {
            // category gives one key per event, so an event lands in one group and is not counted
            // twice.
            if (category(event) == row.key) {
                group.events.push_back(event);
            }
        }
        if (!group.events.empty()) {
            groups.push_back(std::move(group));
        }
    }
    return groups;
}

bool ToolActivityGroup::hasRunning() const {
    for (const ToolEvent& event : events) {
        if (event.status == ToolEvent::Status::Running) return true;
    }
    return false;
}

bool ToolActivityGroup::hasFailure() const {
    for (const ToolEvent& event : events) {
        if (event.status == ToolEvent::Status::Failure) return true;
    }
    return false;
}

std::string ToolActivityGroup::summary() const {
    const std::size_t n = events.size();
    std::string out = std::to_string(n) + " operation" + (n == 1 ? "" : "s");
    if (hasFailure()) {
        std::size_t failed = 0;
        for (const ToolEvent& event : events) {
            if (event.status == ToolEvent::Status::Failure) ++failed;
        }
        out += " \u00B7 " + std::to_string(failed) + " failed";
    }
    return out;
}

ThemeToken ToolActivityGroup::tint() const {
    if (hasFailure()) return Theme::danger;
    if (hasRunning()) return Theme::warning;
    return Theme::success;
}

std::string_view ToolActivityGroup::statusIcon(const ToolEvent& event) {
    switch (event.status) {
        case ToolEvent::Status::Running:
            // Compared with the exact name, unlike category, so Write_File gets the other icon.
            return event.name == "write_file" ? "pencil.line" : "doc.text.magnifyingglass";
        case ToolEvent::Status::Success:
            return "checkmark.circle.fill";
        case ToolEvent::Status::Failure:
            return "xmark.circle.fill";
    }
    // Reached only by a value outside the three statuses.
    return "doc.text.magnifyingglass";
}

ThemeToken ToolActivityGroup::statusTint(ToolEvent::Status status) {
    switch (status) {
        case ToolEvent::Status::Running:
            return Theme::warning;
        case ToolEvent::Status::Success:
            return Theme::success;
        case ToolEvent::Status::Failure:
            return Theme::danger;
    }
    return Theme::warning;
}

}  // namespace qv
