#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Models/SiteWorkspace.h"

namespace qv {

// What a site card's thumbnail shows.
enum class SiteCardPreviewState { Loading, Loaded, Failed };

namespace site_card_rules {

// The address the thumbnail loads: the configured live URL, with "https://" put in front when it
// has no web scheme; absent when the setting is blank (the card then shows its placeholder).
std::optional<std::string> previewURL(const SiteWorkspace& site);

// The text of the thumbnail's bottom bar: the URL's host, or the whole URL when it has none.
std::string previewHostText(std::string_view url);

// Follows one thumbnail navigation. A finished page counts as loaded whatever its HTTP status; a
// failure shows as failed unless it was a cancellation (a newer load took over), which leaves the
// state as it was. WebKit reports "finished" after every failure too: that report is ignored.
class PreviewLoad {
public:
    void started();
    void finished();
    void failed(bool cancelled);

    SiteCardPreviewState state() const { return state_; }

private:
    SiteCardPreviewState state_ = SiteCardPreviewState::Loading;
    bool ended_ = false;
};

// A name is bounded where it is typed, but one stored before that bound, or brought in by sync,
// may be of any length: the card shows its first this many characters (as many as can be typed),
// then "\u2026". The stored name is left as it is.
inline constexpr std::size_t kShownNameCharacters = 100;
std::string shownName(std::string_view name);

// "Open NAME in Preview", the preview area's help text, with the name as shown.
std::string previewHelp(const SiteWorkspace& site);

// "OWNER/REPO".
std::string repositoryText(const SiteWorkspace& site);

}  // namespace site_card_rules

}  // namespace qv
