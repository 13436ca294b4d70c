/*
 * Carries out an update from download to relaunch as one coroutine that publishes its state
 * through signalChanged(). The archive is streamed into the update folder, hashed, unpacked, and
 * searched for the application folder; then a script is written and started, and the application
 * is asked to quit. The order matters: nothing is unpacked before the digest matches, and the
 * script starts before the quit request because it has to outlive this process. Hashing and
 * unpacking run on a worker thread. A failure along the way ends in failInstall(), which makes
 * another attempt possible.
 */
#include "Platform/Core/Async.h"
#include "Platform/Core/Files.h"
#include "Platform/Core/Process.h"
#include "Platform/Core/Url.h"
#include "Services/Update/InstallScript.h"
#include "Services/Update/UpdateArchive.h"
#include "Services/Update/UpdateChecker.h"
#include "Services/Update/UpdateError.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace qv {
namespace {

constexpr double kDownloadShare = 0.85;

// The feed's digest is later compared with the computed one as plain text, so upper-case digits
// are refused here instead of ending as a mismatch after a full download.
bool isLowerHex64(std::string_view digest) {
    return digest.size() == 64 &&
           digest.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

bool parses(const std::string& url) { return parseUrl(url).has_value(); }

// The version comes from the feed and becomes part of a file name, so it may not name a path.
std::string fileSafe(std::string_view version) {
    std::string out(version);
    for (char& c : out) {
        // The test is on ASCII bytes whatever the locale, so a non-ASCII character becomes one
        // underscore per byte. "1.2/../x" turns into "1.2_.._x": dots may stay because without a
        // slash they cannot climb out of a folder.
        bool ok = g_ascii_isalnum(c) || c == '.' || c == '_' || c == '+' || c == '-';
        if (!ok) c = '_';
    }
    return out;
}

// The detail wins when there is one; otherwise the text is derived from the error code.
std::string describe(const Error& error) {
    return error.detail.empty() ? std::string(userMessage(error.code)) : error.detail;
}

std::string tooLargeMessage(std::uint64_t bound) {
    constexpr std::uint64_t kMiB = 1024 * 1024;
    // Whole mebibytes are shown as such, so 268435456 gives "256 MiB", while a small bound such as
    // 1000 gives "1000 bytes" and not "0 MiB".
    const std::string size = bound % kMiB == 0 ? std::to_string(bound / kMiB) + " MiB"
                                               : std::to_string(bound) + " bytes";
    return "The update archive is larger than " + size + ", so it was not downloaded.";
}

Result<void> startInOwnSession(const fs::path& script) {
    ProcessOptions options;
    // Its own session keeps the script alive when the application and its terminal go away.
    if (auto setsid = process::findProgram("setsid")) options.argv.push_back(*setsid);
    // When setsid is not found the command simply begins with bash, so the script is still
    // started.
    options.argv.push_back("/bin/bash");
    options.argv.push_back(script.string());
    return process::spawnDetached(options);
}

}  // namespace

void UpdateChecker::setProgress(double value) {
    installProgress_ = value;
    publish();
}

// The error and the cleared flag are set before the one signal, so a listener never sees the
// message while an install still seems to run. The progress keeps its last value until the next
// install resets it.
void UpdateChecker::failInstall(std::string message) {
    lastError_ = std::move(message);
    installing_ = false;
    publish();
}

// Streams the body into a ".part" file beside the target and renames it once it is complete, so
// the target name never stands for half an archive. The arguments are taken by value because the
// coroutine is suspended while they are still needed.
Task<Result<void>> UpdateChecker::download(std::string url, fs::path target) {
    auto self = shared_from_this();
    setProgress(0.05 * kDownloadShare);

    HttpRequest request;
    request.method = "GET";
    request.url = url;
    auto opened = co_await environment_.http->open(std::move(request));
    if (!opened) co_return std::unexpected(opened.error());
    HttpStream stream = std::move(*opened);
    if (stream.status() < 200 || stream.status() > 299) {
        co_return fail(ErrorCode::Http, userMessage(UpdateError::DownloadFailed), stream.status());
    }
    const std::uint64_t bound = environment_.maxArchiveBytes;
    // A stated length past the bound is refused before a byte is read; a body that runs on
    // without one stops at the bound.
    if (auto stated = stream.statedLength(); stated && *stated > bound) {
        co_return fail(ErrorCode::TooLarge, tooLargeMessage(bound));
    }

    fs::path partial = target;
    partial += ".part";
    std::error_code ec;
    {
        // Made afresh, never through a link standing at its name.
        fs::remove(partial, ec);
        const int fd =
            ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        std::unique_ptr<std::FILE, files::FileCloser> out(fd >= 0 ? ::fdopen(fd, "wb") : nullptr);
        // Once fdopen succeeds the stream owns the descriptor and closes it; when it fails the
        // descriptor is still ours and must be closed by hand.
        if (!out) {
            if (fd >= 0) ::close(fd);
            co_return fail(ErrorCode::Io, "cannot write " + partial.string());
        }
        std::uint64_t received = 0;
        for (;;) {
            auto chunk = co_await stream.readChunk();
            if (!chunk) {
                out.reset();
                fs::remove(partial, ec);
                co_return std::unexpected(chunk.error());
            }
            // An empty chunk value, as opposed to an error, marks the end of the body.
            if (!*chunk) break;
            received += (*chunk)->size();
            // Checked before the write, so the file never grows past the bound. With a bound of
            // 10, chunks of 6 and 4 bytes pass, while 6 and 5 are refused at 11.
            if (received > bound) {
                out.reset();
                fs::remove(partial, ec);
                co_return fail(ErrorCode::TooLarge, tooLargeMessage(bound));
            }
            if (std::fwrite((*chunk)->data(), 1, (*chunk)->size(), out.get()) != (*chunk)->size()) {
                out.reset();
                fs::remove(partial, ec);
                co_return fail(ErrorCode::Io, "cannot write " + partial.string());
            }
        }
        // Buffered bytes may fail to reach the disk only now, for instance when it is full. The
        // close at the end of this block happens in a destructor and could not report that.
        if (std::fflush(out.get()) != 0) {
            out.reset();
            fs::remove(partial, ec);
            co_return fail(ErrorCode::Io, "cannot write " + partial.string());
        }
    }
    setProgress(0.9 * kDownloadShare);

    // Looks at the name itself and not at what a link there points to, so even a dangling link is
    // found and removed.
    if (fs::symlink_status(target, ec).type() != fs::file_type::not_found) {
        fs::remove(target, ec);
        if (ec) co_return fail(ErrorCode::Io, userMessage(UpdateError::DownloadFailed));
    }
    fs::rename(partial, target, ec);
    if (ec) {
        fs::remove(partial, ec);
        co_return fail(ErrorCode::Io, userMessage(UpdateError::DownloadFailed));
    }
    setProgress(1.0 * kDownloadShare);
    co_return Result<void>{};
}

Task<void> UpdateChecker::installAndRelaunch(Release release) {
    auto self = shared_from_this();
    // A second call during an install returns without touching the published state.
    if (installing_) co_return;
    // The refusals up to the start of the install set the error directly, since there is no
    // running state to undo yet.
    if (!parses(release.url) || !isAllowed(release.url)) {
        lastError_ = "Update URL must use https.";
        publish();
        co_return;
    }
    if (!isLowerHex64(release.sha256)) {
        lastError_ =
            "This update has no SHA-256 checksum, so Install is disabled. Use Download instead.";
        publish();
        co_return;
    }
    // Only a copy in folders the user owns may be replaced; package-managed copies are not ours.
    if (!environment_.installRoot) {
        lastError_ =
            "This copy of Quorvane can't update itself, so Install is disabled. Use Download "
            "instead.";
        publish();
        co_return;
    }

    // Set before the first suspension, so a call that arrives while the download is waiting is
    // turned away by the check at the top.
    installing_ = true;
    installProgress_ = 0;
    lastError_.reset();
    publish();

    if (auto made = files::ensureDir(environment_.cachesFolder); !made) {
        failInstall(describe(made.error()));
        co_return;
    }
    fs::path updateFolder = environment_.cachesFolder / kUpdateFolderName;
    // Leftovers of an earlier run are cleared first, so that an old archive or unpacked folder is
    // not taken for this one.
    UpdateArchive::removeTree(updateFolder.string());
    if (auto made = files::ensureDir(updateFolder); !made) {
        failInstall(describe(made.error()));
        co_return;
    }

    fs::path archivePath = updateFolder / ("Quorvane-" + fileSafe(release.version) + ".zip");
    auto downloaded = co_await download(release.url, archivePath);
    if (!downloaded) {
        failInstall(describe(downloaded.error()));
        co_return;
    }

    std::string archiveText = archivePath.string();
    // Named tasks: g++ 12 destroys a lambda temporary inside a co_await expression twice.
    auto hashing = runInThread([archiveText] { return UpdateArchive::sha256Hex(archiveText); });
    auto digest = co_await std::move(hashing);
    if (!digest) {
        failInstall(describe(digest.error()));
        co_return;
    }
    // This is the gate before unpacking: an archive that differs from the feed's digest is deleted
    // and never reaches the extractor.
    if (*digest != release.sha256) {
        std::error_code ec;
        fs::remove(archivePath, ec);
        failInstall("Checksum mismatch \u2014 the download was rejected.");
        co_return;
    }

    setProgress(0.88);
    fs::path extractFolder = updateFolder / "extract";
    if (auto made = files::ensureDir(extractFolder); !made) {
        failInstall(describe(made.error()));
        co_return;
    }
    std::string extractText = extractFolder.string();
    auto unpacking = runInThread(
        [archiveText, extractText] { return UpdateArchive::extractZip(archiveText, extractText); });
    auto unpacked = co_await std::move(unpacking);
    if (!unpacked) {
        // The extractor reports plain text and not an Error, so its message goes through
        // userMessage() instead of describe().
        failInstall(userMessage(UpdateError::ExtractFailed, unpacked.error()));
        co_return;
    }

    auto app = UpdateArchive::findAppFolder(extractText);
    if (!app) {
        failInstall("The update archive did not contain Quorvane.");
        co_return;
    }

    setProgress(0.94);
    // Reading installRoot without a test relies on the check made before the install began.
    if (auto started = writeInstallHelper(*app, *environment_.installRoot, environment_.pid);
        !started) {
        failInstall(describe(started.error()));
        co_return;
    }

    setProgress(1);
    // The main loop keeps running during this pause, which gives the full progress bar a chance to
    // be drawn before the application quits.
    auto waited = co_await sleepFor(std::chrono::milliseconds(200));
    if (!waited) {
        failInstall(describe(waited.error()));
        co_return;
    }
    // A missing callback counts as a refusal. After an accepted request the installing flag stays
    // set, so no second install can begin while the application shuts down.
    bool quitting = environment_.requestQuit && environment_.requestQuit();
    if (!quitting) {
        installing_ = false;
        publish();
    }
}

Result<void> UpdateChecker::writeInstallHelper(const fs::path& stagedApp,
                                               const fs::path& destination, int pid) {
    const fs::path& folder = environment_.privateTempFolder;
    if (auto made = files::ensureDir(folder, 0700); !made) return made;
    fs::path script = folder / InstallScript::scriptName(pid);
    fs::path log = folder / InstallScript::logName(pid);
    std::string body =
        InstallScript::text(stagedApp.string(), destination.string(), pid, log.string());
    // The script must be complete on disk before it is started, because bash reads it in a
    // separate process. The process id goes into both file names and into the script's text.
    if (auto written = files::writeAtomic(script, body, 0755); !written) return written;
    return environment_.startScript ? environment_.startScript(script) : startInOwnSession(script);
}

}  // namespace qv
