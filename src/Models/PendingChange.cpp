/*
 * Sorts a staged edit into a category by its path alone, and counts the lines that differ between
 * two texts.
 */
#include "Models/PendingChange.h"

#include <array>
#include <unordered_set>

#include "Models/LineFeeds.h"
#include "Platform/Core/Text.h"

namespace qv {

// The tests run in order and the first match wins, so their order matters: "assets/site.css" is
// Design and "assets/menu.json" is Content, although both lie under assets/. Lower-casing first
// makes "Logo.PNG" match ".png".
ChangeCategory PendingChange::category() const {
    const std::string lower = text::toLower(path);
    const std::string_view p = lower;
    if (p.ends_with(".css")) {
        return ChangeCategory::Design;
    }
    if (p.find("js/data/") != std::string_view::npos || p.ends_with(".json") ||
        p.find("i18n") != std::string_view::npos) {
        return ChangeCategory::Content;
    }
    // The index page is compared with the whole path, so "blog/index.html" does not match here.
    if (p == "index.html" || p.find("js/pages/") != std::string_view::npos ||
        p.find("js/router.js") != std::string_view::npos) {
        return ChangeCategory::Structure;
    }
    constexpr std::array<std::string_view, 6> kImageSuffixes{".png", ".jpg", ".jpeg",
                                                             ".gif", ".svg", ".webp"};
    if (p.starts_with("assets/")) {
        return ChangeCategory::Assets;
    }
    for (std::string_view suffix : kImageSuffixes) {
        if (p.ends_with(suffix)) {
            return ChangeCategory::Assets;
        }
    }
    return ChangeCategory::Other;
}

PendingChange::DiffCounts PendingChange::diffCounts(std::string_view oldText,
                                                    std::string_view newText) {
    const std::vector<std::string_view> oldLines = splitAtLineFeeds(oldText);
    const std::vector<std::string_view> newLines = splitAtLineFeeds(newText);
    // The sets hold views into the caller's texts and copy no line, so they must not outlive this
    // call.
    const std::unordered_set<std::string_view> oldSet(oldLines.begin(), oldLines.end());
    const std::unordered_set<std::string_view> newSet(newLines.begin(), newLines.end());
    DiffCounts counts;
    // Walks the list rather than the set, so a new line that occurs twice counts twice: "a", "b"
    // against "a", "c", "c" gives 2 added and 1 removed.
    for (std::string_view line : newLines) {
        if (!oldSet.contains(line)) {
            ++counts.added;
        }
    }
    for (std::string_view line : oldLines) {
        if (!newSet.contains(line)) {
            ++counts.removed;
        }
    }
    return counts;
}

}  // namespace qv
