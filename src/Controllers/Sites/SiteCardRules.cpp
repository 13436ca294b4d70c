#include "Controllers/Sites/SiteCardRules.h"

#include <glib.h>

namespace qv::SiteCardRules {

std::optional<std::string> previewURL(const SiteWorkspace& site) {
    return SiteWorkspace::normalizedLiveURL(site.configuredLiveURL());
}

std::string previewHostText(std::string_view url) {
    std::string text(url);
    GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (uri == nullptr) return text;
    const char* host = g_uri_get_host(uri);
    std::string out = host != nullptr && host[0] != '\0' ? std::string(host) : text;
    g_uri_unref(uri);
    return out;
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

std::string previewHelp(const SiteWorkspace& site) { return "Open " + site.name + " in Preview"; }

std::string repositoryText(const SiteWorkspace& site) { return site.gitOwner + "/" + site.gitRepo; }

}  // namespace qv::SiteCardRules
