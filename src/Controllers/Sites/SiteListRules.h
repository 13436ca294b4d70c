#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "Models/SiteWorkspace.h"

namespace qv {

// The orders the site list offers; the raw value is the text shown for each.
enum class SiteSort { Name, Technology };

inline constexpr std::array kAllSiteSorts{SiteSort::Name, SiteSort::Technology};

std::string_view rawValue(SiteSort sort);

// What the search and the sort read of one site, worked out once per change of the stored sites
// so that a keystroke only compares texts.
struct SiteListKey {
    // Lower-cased, searched in this order.
    std::string name;
    std::string ownerRepo;
    std::string stack;
    // Collation keys of the case-folded name and stack name, in the user's locale.
    std::string nameOrder;
    std::string stackOrder;
};

SiteListKey siteListKey(const SiteWorkspace& site);

// The typed search as it is compared: trimmed, then lower-cased.
std::string siteSearchQuery(std::string_view typed);

// An empty query lets every site through.
bool siteMatches(const SiteListKey& key, std::string_view query);

// Negative, zero or positive as `a` sorts before, with or after `b`; ties keep the stored order.
int compareSites(const SiteListKey& a, const SiteListKey& b, SiteSort sort);

// The stored sites that match the typed search, in the chosen order (a stable sort).
std::vector<SiteWorkspace> visibleWorkspaces(const std::vector<SiteWorkspace>& sites,
                                             std::string_view search, SiteSort sort);

// The card grid's columns for the width it may fill: as many columns of at least 300 points as fit
// with 12 points between them, each then as wide as the space allows up to 430 points.
struct GridColumns {
    int count = 1;
    double width = 0;
    bool operator==(const GridColumns&) const = default;
};

inline constexpr double kCardMinWidth = 300;
inline constexpr double kCardMaxWidth = 430;
inline constexpr double kCardSpacing = 12;

GridColumns adaptiveColumns(double width);

}  // namespace qv
