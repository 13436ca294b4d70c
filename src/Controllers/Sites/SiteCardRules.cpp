#include "Controllers/Sites/SiteCardRules.h"

#include "Platform/Core/Text.h"
#include "Platform/Core/Url.h"

namespace qv::site_card_rules {

std::optional<std::string> previewURL(const SiteWorkspace& site) {
    return SiteWorkspace::normalizedLiveURL(site.configuredLiveURL());
}

std::string previewHostText(std::string_view url) {
    auto parts = parseUrl(url);
    if (!parts || parts->host.empty()) return std::string(url);
    return parts->host;
}

void PreviewLoad::started() {
    state_ = SiteCardPreviewState::Loading;
    ended_ = false;
}

void PreviewLoad::finished() {
    if (ended_) return;
    ended_ = true;
    state_ = SiteCardPreviewState::Loaded;
}

void PreviewLoad::failed(bool cancelled) {
    if (ended_) return;
    ended_ = true;
    if (!cancelled) state_ = SiteCardPreviewState::Failed;
}

std::string shownName(std::string_view name) {
    // Read no further than the shown characters can reach.
    std::string_view head = name.substr(0, kShownNameCharacters * 8);
    if (head.size() == name.size() && text::graphemeCount(head) <= kShownNameCharacters) {
        return text::forDisplay(name);
    }
    size_t take = kShownNameCharacters;
    if (head.size() < name.size()) {
        // The reach may end inside a character, or inside a cluster that goes on past it: the
        // last character is let go, and when the reach holds no more clusters than are shown,
        // the last cluster too.
        while (!head.empty() && (static_cast<unsigned char>(head.back()) & 0xC0) == 0x80) {
            head.remove_suffix(1);
        }
        if (!head.empty()) head.remove_suffix(1);
        const size_t count = text::graphemeCount(head);
        if (count <= kShownNameCharacters) take = count == 0 ? 0 : count - 1;
    }
    return text::forDisplay(text::graphemePrefix(head, take)) + "\u2026";
}

std::string previewHelp(const SiteWorkspace& site) {
    return "Open " + shownName(site.name) + " in Preview";
}

std::string repositoryText(const SiteWorkspace& site) { return site.gitOwner + "/" + site.gitRepo; }

}  // namespace qv::site_card_rules
