#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv {

// What the program reads of an absolute URL, as GLib parses it: the scheme in lower case, the host
// as written (empty when the URL has none), the port -1 when it names none.
struct UrlParts {
    std::string scheme;
    std::string host;
    int port = -1;

    bool operator==(const UrlParts&) const = default;
};

// Nothing when the text is not an absolute URL.
std::optional<UrlParts> parseUrl(std::string_view url);

}  // namespace qv
