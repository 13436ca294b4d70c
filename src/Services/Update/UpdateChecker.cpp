/*
 * Fetches a JSON update feed and decides whether it names a newer version than the running one.
 * check picks the address, refuses one that isAllowed rejects, sends the request, and passes the
 * body through releaseFromFeed and isNewer. The outcome lands in available_, lastError_ or
 * upToDate_, and publish follows each change of state. Errors and the up-to-date result are
 * recorded only for a check the user asked for; a newer release is recorded either way.
 */
#include "Services/Update/UpdateChecker.h"

#include "Platform/Core/BuildInfo.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/Process.h"
#include "Platform/Core/Text.h"
#include "Platform/Core/Url.h"
#include "Services/Update/InstallLocator.h"

#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <vector>

namespace qv {
namespace {

// Returns the host or the scheme in lower case, so that callers can compare it with plain
// literals. An empty part counts as missing.
std::optional<std::string> uriPart(std::string_view url, bool host) {
    const auto parts = parseUrl(url);
    if (!parts) return std::nullopt;
    const std::string& part = host ? parts->host : parts->scheme;
    if (part.empty()) return std::nullopt;
    return text::toLower(part);
}

bool parses(std::string_view url) { return parseUrl(url).has_value(); }

// The numeric pieces of a version: pieces that are not whole decimal numbers are dropped, not
// counted as zero, so the pieces after them move up.
std::vector<std::int64_t> numericPieces(std::string_view version) {
    std::vector<std::int64_t> out;
    std::size_t start = 0;
    // The bound includes the size itself, so a trailing dot yields one last empty piece, which is
    // skipped below. After the last piece start is one past the size and the loop ends.
    while (start <= version.size()) {
        std::size_t end = version.find('.', start);
        if (end == std::string_view::npos) end = version.size();
        std::string_view piece = version.substr(start, end - start);
        start = end + 1;
        if (piece.empty()) continue;
        bool negative = piece.front() == '-';
        std::string_view digits = piece;
        if (piece.front() == '+' || negative) digits.remove_prefix(1);
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
            continue;
        }
        std::int64_t value = 0;
        auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (ec != std::errc()) continue;  // too large to be a number at all
        // Cannot overflow: the digits were read without their sign, so value is at most the
        // largest 64-bit number.
        if (negative) value = -value;
        out.push_back(value);
    }
    return out;
}

}  // namespace

UpdateChecker::UpdateChecker(Environment environment) : environment_(std::move(environment)) {}

UpdateChecker::Environment UpdateChecker::Environment::forRunningApp(
    std::function<bool()> requestQuit) {
    Environment env;
    env.http = std::make_shared<HttpClient>();
    env.currentVersion = kAppVersion;
    env.cachesFolder = paths::cacheDir();
    env.privateTempFolder = paths::privateTempDir();
    // Without a folder installation that the user owns, installRoot keeps its default value.
    if (auto root = InstallLocator::selfInstallRoot()) env.installRoot = *root;
    env.pid = static_cast<int>(::getpid());
    env.requestQuit = std::move(requestQuit);
    env.builtInFeedURL = kBuiltInUpdateFeedURL;
    return env;
}

std::string UpdateChecker::resolvedFeedURL(std::string_view setting) const {
    std::string trimmed = text::trim(setting);
    // A setting of blanks only counts as unset. The result is still empty when there is no
    // built-in address either, which check handles first.
    return trimmed.empty() ? environment_.builtInFeedURL : trimmed;
}

void UpdateChecker::dismissAvailable() {
    available_.reset();
    publish();
}

void UpdateChecker::clearLastError() {
    lastError_.reset();
    publish();
}

void UpdateChecker::clearUpToDate() {
    upToDate_ = false;
    publish();
}

bool UpdateChecker::isAllowed(std::string_view url) {
    auto scheme = uriPart(url, false);
    auto host = uriPart(url, true);
    if (!scheme || !host) return false;
    if (*scheme == "https") return true;
    if (*scheme == "http") return *host == "127.0.0.1" || *host == "localhost" || *host == "::1";
    return false;
}

// Compares piece by piece as numbers, with missing pieces counted as zero. 1.10.0 is newer than
// 1.9.3 because 10 exceeds 9 in the second place, and 1.2.0 is not newer than 1.2. A version
// without a numeric piece is never newer, nor is anything newer than it.
bool UpdateChecker::isNewer(std::string_view version, std::string_view than) {
    auto a = numericPieces(version);
    auto b = numericPieces(than);
    if (a.empty() || b.empty()) return false;
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        std::int64_t x = i < a.size() ? a[i] : 0;
        std::int64_t y = i < b.size() ? b[i] : 0;
        if (x != y) return x > y;
    }
    return false;
}

// Only the version is required; a missing address, notes or checksum becomes an empty string. The
// checksum is trimmed and put in lower case, the form UpdateArchive::sha256Hex returns.
std::optional<UpdateChecker::Release> UpdateChecker::releaseFromFeed(const Json& feed) {
    if (!feed.is_object()) return std::nullopt;
    auto version = jsonString(feed, "version");
    if (!version) return std::nullopt;
    Release release;
    release.version = *version;
    release.url = jsonString(feed, "url").value_or("");
    release.notes = jsonString(feed, "notes").value_or("");
    release.sha256 = text::toLower(text::trim(jsonString(feed, "sha256").value_or("")));
    return release;
}

Task<void> UpdateChecker::check(std::string feedURL, bool userInitiated) {
    // Holds the object until the coroutine ends, since members are used again after the request is
    // awaited.
    auto self = shared_from_this();
    std::string address = resolvedFeedURL(feedURL);
    if (address.empty()) {
        if (userInitiated) {
            lastError_ = kNoFeedMessage;
            publish();
        }
        co_return;
    }
    if (!parses(address)) {
        if (userInitiated) {
            lastError_ = "That feed URL isn't valid.";
            publish();
        }
        co_return;
    }
    if (!isAllowed(address)) {
        if (userInitiated) {
            lastError_ = "Feed must use https (loopback may use http for testing).";
            publish();
        }
        co_return;
    }
    checking_ = true;
    if (userInitiated) {
        lastError_.reset();
        upToDate_ = false;
    }
    // An earlier find is dropped before the request, so a check that fails leaves no release on
    // offer.
    available_.reset();
    publish();

    HttpRequest request;
    request.method = "GET";
    request.url = address;
    request.timeout = std::chrono::seconds(15);
    request.totalTimeout = kFeedTotalTimeout;
    request.maxBodyBytes = kMaxFeedBytes;
    // The feed names the archive and its checksum, so it must not be redirected to plain http.
    request.carriesCredentials = true;
    auto response = co_await environment_.http->send(std::move(request));

    if (!response) {
        if (userInitiated) {
            const Error& e = response.error();
            // The size limit gets its own wording; other failures show their detail, or the
            // general message for the code when there is none.
            lastError_ = e.code == ErrorCode::TooLarge ? "The update feed is larger than 1 MiB."
                         : e.detail.empty()            ? std::string(userMessage(e.code))
                                                       : e.detail;
        }
    } else if (!response->ok()) {
        if (userInitiated) lastError_ = "Feed request failed.";
    } else if (auto feed = parseJson(response->body); !feed) {
        if (userInitiated) lastError_ = "The update feed is not valid JSON.";
    } else if (auto release = releaseFromFeed(*feed); !release) {
        if (userInitiated) lastError_ = "Feed is missing a version.";
    } else if (isNewer(release->version, environment_.currentVersion)) {
        available_ = std::move(*release);
    } else if (userInitiated) {
        upToDate_ = true;
    }
    // Each outcome of the request passes through here, failures included, so checking_ does not
    // stay set after a failed request.
    checking_ = false;
    publish();
}

}  // namespace qv
