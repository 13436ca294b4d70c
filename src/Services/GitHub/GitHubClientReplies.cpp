/*
 * Turns GitHub reply bodies into model values, without any network traffic. A reader parses the
 * text, checks the outer shape, then picks out fields by name: a wrong outer shape fails the whole
 * reply, while an incomplete list item is dropped or filled with defaults. Account info is the
 * exception, since it has no failure result. The functions keep no state between calls, so they
 * need no particular order. Commits are read from a tape instead of a JSON document, and their
 * dates pass through the strict date parser at the end.
 */
#include <glib.h>

#include <algorithm>

#include "Platform/Core/Base64.h"
#include "Platform/Core/GObjectPtr.h"
#include "Platform/Core/JsonTape.h"
#include "Platform/Core/Text.h"
#include "Services/GitHub/GitHubClient.h"

namespace qv {

namespace {

// Broken JSON gets its own error kind here, which keeps it apart from well-formed JSON of the
// wrong shape; the readers report that as Decoding.
Result<Json, GitHubError> parseBody(std::string_view body) {
    auto json = parseJson(body);
    if (!json)
        return std::unexpected(GitHubError::json(std::string(userMessage(ErrorCode::InvalidData))));
    return std::move(*json);
}

// An empty array passes, because all_of holds for no items, so a list reply of [] reads as an
// empty list and not as an error. A single item that is not an object fails the whole array.
bool isArrayOfObjects(const Json& json) {
    return json.is_array() &&
           std::all_of(json.begin(), json.end(), [](const Json& item) { return item.is_object(); });
}

// Gives composed and decomposed spellings one form: "e" followed by U+0301 becomes U+00E9. GLib
// returns null for invalid UTF-8, and the bytes are then used unchanged.
std::string nfc(std::string_view text) {
    gobj::CharPtr normalized(
        g_utf8_normalize(text.data(), static_cast<gssize>(text.size()), G_NORMALIZE_NFC));
    return normalized ? std::string(normalized.get()) : std::string(text);
}

// "docs/a.md" gives "a.md"; a path without a slash is returned whole.
std::string lastComponent(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

Result<std::vector<GitHubRepoSummary>, GitHubError> GitHubClient::readRepos(std::string_view body) {
    auto json = parseBody(body);
    if (!json) return std::unexpected(json.error());
    if (!isArrayOfObjects(*json)) return std::unexpected(GitHubError::decoding("repos list"));
    std::vector<GitHubRepoSummary> repos;
    for (const Json& item : *json) {
        auto id = jsonInt(item, "id");
        auto name = jsonString(item, "name");
        auto fullName = jsonString(item, "full_name");
        std::optional<std::string> owner;
        // The login sits one level down, inside "owner". Without that member the optional stays
        // empty and the item is skipped below.
        if (auto it = item.find("owner"); it != item.end()) owner = jsonString(*it, "login");
        // One incomplete repository is left out without failing the others, so the result can be
        // shorter than the reply.
        if (!id || !name || !fullName || !owner) continue;
        GitHubRepoSummary repo;
        repo.id = *id;
        repo.owner = std::move(*owner);
        repo.name = std::move(*name);
        repo.fullName = std::move(*fullName);
        repo.defaultBranch = jsonString(item, "default_branch").value_or("main");
        if (auto homepage = jsonString(item, "homepage")) {
            // A homepage of blanks only counts as none, so the field keeps its initial value.
            std::string trimmed = text::trim(*homepage);
            if (!trimmed.empty()) repo.homepage = std::move(trimmed);
        }
        repo.isPrivate = jsonBool(item, "private").value_or(false);
        repos.push_back(std::move(repo));
    }
    return repos;
}

Result<std::vector<RepoEntry>, GitHubError> GitHubClient::readContents(std::string_view body) {
    auto json = parseBody(body);
    if (!json) return std::unexpected(json.error());
    if (!isArrayOfObjects(*json)) return std::unexpected(GitHubError::decoding("contents"));
    // Holds the sort key beside its entry, so the name is normalised once per entry and not again
    // in every comparison.
    struct Keyed {
        RepoEntry entry;
        std::string key;
    };
    std::vector<Keyed> keyed;
    for (const Json& item : *json) {
        RepoEntry entry;
        entry.path = jsonString(item, "path").value_or("");
        // Only "dir" makes a folder. Other types, such as "symlink", and a missing type all become
        // File.
        entry.type = jsonString(item, "type") == std::optional<std::string>("dir")
                         ? RepoEntry::EntryType::Dir
                         : RepoEntry::EntryType::File;
        entry.sha = jsonString(item, "sha");
        entry.size = jsonInt(item, "size");
        // The key has to be taken before the next line moves the entry away.
        std::string key = nfc(lastComponent(entry.path));
        keyed.push_back({std::move(entry), std::move(key)});
    }
    // Byte order of UTF-8 is code-point order, so upper case sorts before lower case.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        bool aDir = a.entry.type == RepoEntry::EntryType::Dir;
        bool bDir = b.entry.type == RepoEntry::EntryType::Dir;
        // Folders come before files whatever their names: folder "src" precedes file "README".
        // Names are compared only within one group, and the stable sort leaves equal keys in the
        // order of the reply.
        if (aDir != bDir) return aDir;
        return a.key < b.key;
    });
    std::vector<RepoEntry> entries;
    entries.reserve(keyed.size());
    for (auto& k : keyed) entries.push_back(std::move(k.entry));
    return entries;
}

Result<GitHubClient::FileContent, GitHubError> GitHubClient::readFileContent(
    std::string_view body) {
    auto json = parseBody(body);
    if (!json) return std::unexpected(json.error());
    // GitHub answers the same endpoint with an array when the path is a folder, so reading a
    // folder as a file ends here.
    if (!json->is_object()) return std::unexpected(GitHubError::decoding("file content"));
    FileContent file;
    file.sha = jsonString(*json, "sha").value_or("");
    std::string encoded = jsonString(*json, "content").value_or("");
    // GitHub breaks its Base64 into lines. The breaks go before the emptiness test below, so
    // content made only of line breaks counts as empty.
    std::erase(encoded, '\n');

    // The agent must never take an unreadable file for an empty one and overwrite it, so every
    // way of not having the text is an error. Files over GitHub's inline limit come back with
    // "encoding": "none" and no content.
    auto encoding = jsonString(*json, "encoding");
    auto size = jsonInt(*json, "size");
    // A missing encoding is taken as Base64 and a missing size as 0. Empty content with size 0 is
    // a truly empty file and goes on; empty content with size 2000000 is refused.
    if ((encoding && *encoding != "base64") || (encoded.empty() && size.value_or(0) > 0)) {
        return std::unexpected(GitHubError::decoding("file content (too large to read as text)"));
    }
    auto bytes = base64Decode(encoded);
    if (!bytes) return std::unexpected(GitHubError::decoding("file content (not valid Base64)"));
    // Valid Base64 can still hold binary data: a PNG image starts with byte 0x89, which cannot
    // start a UTF-8 character.
    if (!text::isValidUtf8(*bytes)) {
        return std::unexpected(GitHubError::decoding("file content (not UTF-8 text)"));
    }
    file.content = std::move(*bytes);
    return file;
}

Result<std::vector<CommitEntry>, GitHubError> GitHubClient::readCommits(std::string_view body) {
    // Read from the tape, not a document: a server that ignores per_page sends thousands of
    // commits, and building the document was most of the History screen's load.
    JsonTape tape;
    if (!tape.parse(body)) {
        return std::unexpected(GitHubError::json(std::string(userMessage(ErrorCode::InvalidData))));
    }
    const JsonTape::Value root = tape.root();
    if (!root.isArray() || !root.allObjects()) {
        return std::unexpected(GitHubError::decoding("commits"));
    }
    std::vector<CommitEntry> commits;
    // The item count is an upper limit, since the loop may skip commits but never adds any.
    commits.reserve(root.size());
    for (JsonTape::Value item = root.first(); item; item = item.next()) {
        auto sha = item.string("sha");
        const JsonTape::Value commit = item.object("commit");
        // A commit without a SHA, a "commit" object or a message is skipped, and the rest are
        // still returned.
        if (!sha || !commit) continue;
        auto message = commit.string("message");
        if (!message) continue;
        CommitEntry entry;
        entry.sha = std::move(*sha);
        entry.message = std::move(*message);
        entry.author = "unknown";
        std::optional<Date> date;
        // This is the author recorded in the git commit, not the GitHub account that the outer
        // item also calls "author". Without it the name stays "unknown" and the date stays unset.
        if (const JsonTape::Value author = commit.object("author")) {
            entry.author = author.string("name").value_or("unknown");
            if (auto text = author.string("date")) date = parseInternetDate(*text);
        }
        // A missing or refused date becomes the time of reading, so such an entry can carry a
        // different date after each load.
        entry.date = date ? *date : now();
        commits.push_back(std::move(entry));
    }
    return commits;
}

// Cannot fail: an unreadable body gives the login "unknown", and the scopes still come through
// because they are taken from a response header.
GitHubClient::AccountInfo GitHubClient::readAccountInfo(const HttpResponse& response,
                                                        std::string_view body) {
    AccountInfo info;
    auto json = parseJson(body);
    info.login = json ? jsonString(*json, "login").value_or("unknown") : "unknown";
    std::string header = response.header("X-OAuth-Scopes").value_or("");
    size_t start = 0;
    // For "repo, gist" (10 characters) the comma at 4 gives "repo" and start 5; the next search
    // finds none, so comma is 10, " gist" is trimmed to "gist", and start 11 ends the loop. An
    // empty header makes one pass whose empty scope is dropped.
    while (start <= header.size()) {
        size_t comma = header.find(',', start);
        if (comma == std::string::npos) comma = header.size();
        std::string scope(
            text::trimSpacesAndTabs(std::string_view(header).substr(start, comma - start)));
        if (!scope.empty()) info.scopes.push_back(std::move(scope));
        start = comma + 1;
    }
    return info;
}

std::optional<Date> GitHubClient::parseInternetDate(std::string_view text) {
    // GLib also takes fractional seconds, week dates and more; the reply format has none of them.
    // The accepted form: "dddd-dd-ddTdd:dd:dd" then "Z" or a sign and "dd:dd" or "dddd".
    auto matches = [](std::string_view value, std::string_view form) {
        if (value.size() != form.size()) return false;
        for (size_t i = 0; i < form.size(); ++i) {
            // In a form, 'd' stands for any digit and '+' for either sign; other characters must
            // match exactly.
            bool ok = form[i] == 'd'   ? (value[i] >= '0' && value[i] <= '9')
                      : form[i] == '+' ? (value[i] == '+' || value[i] == '-')
                                       : value[i] == form[i];
            if (!ok) return false;
        }
        return true;
    };
    constexpr std::string_view kDateTime = "dddd-dd-ddTdd:dd:dd";
    // The date and time take 19 characters, and at least one more must follow, so a time without a
    // zone is refused. "2024-05-01T12:00:00.5Z" passes this test but leaves ".5Z", which fits no
    // zone form.
    if (text.size() <= kDateTime.size() || !matches(text.substr(0, kDateTime.size()), kDateTime))
        return std::nullopt;
    std::string_view zone = text.substr(kDateTime.size());
    if (!matches(zone, "Z") && !matches(zone, "+dd:dd") && !matches(zone, "+dddd"))
        return std::nullopt;
    // GLib needs a NUL-terminated string, which a string_view does not promise. The forms check
    // only digits and separators, so a month of 13 gets this far and is refused by GLib's null
    // result.
    std::string value(text);
    gobj::DateTimePtr parsed(g_date_time_new_from_iso8601(value.c_str(), nullptr));
    if (!parsed) return std::nullopt;
    // The offset is already folded in: "1970-01-01T01:00:00+01:00" gives 0 seconds.
    return Date(std::chrono::seconds(g_date_time_to_unix(parsed.get())));
}

}  // namespace qv
