/*
 * Filters, orders and lays out the site cards. Each site is first turned into a key with
 * lower-cased texts for searching and collation keys for sorting, so neither step converts text
 * again for every comparison. Searching covers the whole stored name, while sorting uses the
 * shortened name on the card.
 */
#include "Controllers/Sites/SiteListRules.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "Controllers/Sites/SiteCardRules.h"
#include "Platform/Core/GObjectPtr.h"
#include "Platform/Core/Text.h"

namespace qv {

namespace {

// GLib's functions need valid UTF-8, so the text is repaired first. Folding case before collating
// makes "Blog" and "blog" equal, and the resulting keys can be compared byte by byte.
std::string collationKey(std::string_view text) {
    std::string valid = text::makeValidUtf8(text);
    gobj::CharPtr folded(g_utf8_casefold(valid.c_str(), static_cast<gssize>(valid.size())));
    return gobj::takeString(g_utf8_collate_key(folded.get(), -1));
}

}  // namespace

std::string_view rawValue(SiteSort sort) {
    switch (sort) {
        case SiteSort::Name:
            return "Name";
        case SiteSort::Technology:
            return "Technology";
    }
    return "Name";
}

SiteListKey siteListKey(const SiteWorkspace& site) {
    const std::string_view stack = rawValue(site.techStack);
    // Ordered by what the card shows: a stored name of a megabyte is not collated whole.
    const std::string shown = site_card_rules::shownName(site.name);
    return SiteListKey{
        text::toLower(site.name), text::toLower(site.gitOwner + "/" + site.gitRepo),
        text::toLower(stack),     collationKey(shown),
        collationKey(stack),
    };
}

std::string siteSearchQuery(std::string_view typed) { return text::toLower(text::trim(typed)); }

bool siteMatches(const SiteListKey& key, std::string_view query) {
    if (query.empty()) return true;
    return key.name.find(query) != std::string::npos ||
           key.ownerRepo.find(query) != std::string::npos ||
           key.stack.find(query) != std::string::npos;
}

int compareSites(const SiteListKey& a, const SiteListKey& b, SiteSort sort) {
    switch (sort) {
        case SiteSort::Name:
            return a.nameOrder.compare(b.nameOrder);
        case SiteSort::Technology:
            return a.stackOrder.compare(b.stackOrder);
    }
    return 0;
}

std::vector<SiteWorkspace> visibleWorkspaces(const std::vector<SiteWorkspace>& sites,
                                             std::string_view search, SiteSort sort) {
    const std::string query = siteSearchQuery(search);
    std::vector<SiteListKey> keys;
    keys.reserve(sites.size());
    for (const SiteWorkspace& site : sites) keys.push_back(siteListKey(site));
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < sites.size(); ++i) {
        if (siteMatches(keys[i], query)) order.push_back(i);
    }
    // Indices are sorted rather than sites, so each still leads to its own key. The sort is
    // stable: sites of the same technology keep their stored order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return compareSites(keys[a], keys[b], sort) < 0;
    });
    std::vector<SiteWorkspace> out;
    out.reserve(order.size());
    for (std::size_t i : order) out.push_back(sites[i]);
    return out;
}

// A row of n cards has n - 1 gaps, so one extra gap is added to the width before dividing. With a
// minimum of 200 and a gap of 20, for example, a width of 640 gives 660 / 220 = 3 columns of (640
// - 40) / 3 = 200 each. A width below the minimum still gives one column, narrowed to fit.
GridColumns adaptiveColumns(double width) {
    if (!std::isfinite(width) || width <= 0) return GridColumns{1, 0};
    const int count = std::max(
        1, static_cast<int>(std::floor((width + kCardSpacing) / (kCardMinWidth + kCardSpacing))));
    const double share = (width - kCardSpacing * (count - 1)) / count;
    return GridColumns{count, std::min(share, kCardMaxWidth)};
}

}  // namespace qv
