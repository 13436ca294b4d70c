/*
 * Decides which owner, repository, branch and path strings are acceptable, and percent-encodes
 * text for URLs. Checking and encoding are separate steps: the encoders refuse nothing, and
 * encodePath passes ".." through unchanged, so only the checks stop such a segment. The path check
 * for outside input adds its own character rules and then relies on the check for listed paths.
 */
#include "Services/GitHub/GitHubNames.h"

#include "Platform/Core/GObjectPtr.h"

#include <glib.h>

#include <string>

namespace qv::github_names {

namespace {

bool isAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The unsigned parameter matters: as a signed char, a UTF-8 byte such as 0xC3 would be negative
// and count as below 0x20.
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Letters, digits and "-._~" stay, with the characters in `keep`; every other byte is written
// as %XX. A NUL byte, which GLib's C string cannot hold, is written between the pieces around it.
std::string percentEncode(std::string_view text, std::string_view keep) {
    const std::string allowed(keep);
    std::string out;
    out.reserve(text.size());
    for (size_t start = 0;;) {
        const size_t nul = text.find('\0', start);
        // The text is cut at each NUL, so "a", NUL, "b" comes out as "a%00b". Passed whole, it
        // would end at the NUL.
        const std::string piece(
            text.substr(start, nul == std::string_view::npos ? nul : nul - start));
        // FALSE makes GLib escape non-ASCII characters too, so "é" becomes "%C3%A9".
        out += gobj::takeString(g_uri_escape_string(piece.c_str(), allowed.c_str(), FALSE));
        if (nul == std::string_view::npos) break;
        out += "%00";
        start = nul + 1;
    }
    return out;
}

}  // namespace

bool isValidOwner(std::string_view owner) {
    // The empty test comes first because front() on an empty view is undefined.
    if (owner.empty() || owner.size() > 39 || owner.front() == '-') {
        return false;
    }
    for (char c : owner) {
        if (!isAsciiAlnum(c) && c != '-' && c != '_') {
            return false;
        }
    }
    return true;
}

bool isValidRepo(std::string_view repo) {
    // "." and ".." consist of allowed characters, so the loop below would accept them.
    if (repo.empty() || repo.size() > 100 || repo == "." || repo == "..") {
        return false;
    }
    for (char c : repo) {
        if (!isAsciiAlnum(c) && c != '.' && c != '-' && c != '_') {
            return false;
        }
    }
    return true;
}

bool isValidBranch(std::string_view branch) {
    if (branch.empty() || branch.front() == '-' || branch.front() == '/' || branch == "@") {
        return false;
    }
    if (branch.back() == '/' || branch.back() == '.') {
        return false;
    }
    if (!g_utf8_validate(branch.data(), static_cast<gssize>(branch.size()), nullptr)) {
        return false;
    }
    // "@{" begins git's reflog notation, as in "main@{1}".
    if (branch.find("..") != std::string_view::npos ||
        branch.find("@{") != std::string_view::npos ||
        branch.find("//") != std::string_view::npos) {
        return false;
    }
    for (char c : branch) {
        if (isControl(static_cast<unsigned char>(c))) {
            return false;
        }
        switch (c) {
            case ' ':
            case '~':
            case '^':
            case ':':
            case '?':
            case '*':
            case '[':
            case '\\':
                return false;
            default:
                break;
        }
    }
    size_t start = 0;
    while (start <= branch.size()) {
        size_t end = branch.find('/', start);
        if (end == std::string_view::npos) {
            end = branch.size();
        }
        std::string_view component = branch.substr(start, end - start);
        // The rules hold for each part between slashes, not just the whole name: "feature/.x" and
        // "a.lock/b" are both refused.
        if (component.empty() || component.front() == '.' || endsWith(component, ".lock")) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool isValidListedPath(std::string_view path) {
    if (path.empty()) {
        return true;
    }
    if (!g_utf8_validate(path.data(), static_cast<gssize>(path.size()), nullptr)) {
        return false;
    }
    size_t start = 0;
    // Using <= gives a trailing slash its own empty segment: in "docs/" the slash is at 4, start
    // becomes 5, equal to the size, and the empty segment is refused. A leading slash fails the
    // same way, which keeps paths relative.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        std::string_view segment = path.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool isValidRepoPath(std::string_view path) {
    // A path from the model or from sync: besides the listed rules, no character that could
    // change what the request names once it is part of a URL.
    for (char c : path) {
        // Testing single bytes cannot hit part of a multi-byte character, whose bytes are all 0x80
        // or above.
        if (isControl(static_cast<unsigned char>(c)) || c == '\\' || c == '?' || c == '#') {
            return false;
        }
    }
    return isValidListedPath(path);
}

// "a b?.md" becomes "a%20b%3F.md".
std::string encodePath(std::string_view path) { return percentEncode(path, "!$&'()*+,-./:=@_~"); }

// "a+b&c" becomes "a%2Bb%26c".
std::string encodeQueryValue(std::string_view value) { return percentEncode(value, "-._~/"); }

}  // namespace qv::github_names
