/*
 * Reduces a URL to scheme, host and port using GLib's parser.
 */
#include "Platform/Core/Url.h"

#include "Platform/Core/GObjectPtr.h"

#include <glib.h>

namespace qv {

std::optional<UrlParts> parseUrl(std::string_view url) {
    // g_uri_parse needs NUL-terminated text, which a string_view does not guarantee.
    const std::string text(url);
    gobj::UriPtr uri(g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr));
    if (!uri) return std::nullopt;
    const char* scheme = g_uri_get_scheme(uri.get());
    const char* host = g_uri_get_host(uri.get());
    return UrlParts{.scheme = scheme != nullptr ? scheme : "",
                    .host = host != nullptr ? host : "",
                    .port = g_uri_get_port(uri.get())};
}

}  // namespace qv
