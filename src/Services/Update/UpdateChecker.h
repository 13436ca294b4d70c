#pragma once

#include "Models/UpdateRelease.h"
#include "Platform/Core/Cancellable.h"
#include "Platform/Core/Error.h"
#include "Platform/Core/Http.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/Task.h"

#include <sigc++/signal.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// Finds newer releases on the update feed and installs them. One instance lives for the whole run;
// all state is read and written on the main thread and every change is announced by
// signalChanged(). Create it with std::make_shared: running operations keep it alive.
class UpdateChecker : public std::enable_shared_from_this<UpdateChecker> {
public:
    using Release = UpdateRelease;

    // The release archive is about 3 MiB (9 MiB unpacked) in a Release build; one with debug
    // information or libraries of its own is many times that. A larger download is refused, so
    // a server that sends without end cannot fill the caches folder.
    static constexpr std::uint64_t kMaxArchiveBytes = 256ull * 1024 * 1024;

    struct Environment {
        std::shared_ptr<HttpClient> http;
        std::string currentVersion;
        // The user's caches folder; the update folder is made inside it.
        std::filesystem::path cachesFolder;
        // Per-user private folder for the install script and its log.
        std::filesystem::path privateTempFolder;
        // The installed application folder when this copy may replace itself.
        std::optional<std::filesystem::path> installRoot;
        int pid = 0;
        // Asks the application to quit; false when it refused.
        std::function<bool()> requestQuit;
        // The install script is started through this; the default runs it with bash in a session
        // of its own so that it outlives the application.
        std::function<Result<void>(const std::filesystem::path& script)> startScript;
        // The feed used while the feed setting is blank; empty when the build has none.
        std::string builtInFeedURL;
        // A release archive past this is refused; tests set a small one.
        std::uint64_t maxArchiveBytes = kMaxArchiveBytes;

        // The running application's settings: its version, folders, installation, process and
        // the build's own feed.
        static Environment forRunningApp(std::function<bool()> requestQuit);
    };

    static constexpr const char* kNoFeedMessage =
        "No update feed is set. Enter the address of your feed in Settings › About.";
    static constexpr const char* kUpdateFolderName = "QuorvaneUpdates";
    // The feed is a few lines of JSON: a reply past this is refused, and however slowly it comes
    // it is over within the total limit.
    static constexpr std::size_t kMaxFeedBytes = 1024 * 1024;
    static constexpr std::chrono::seconds kFeedTotalTimeout{60};

    explicit UpdateChecker(Environment environment);

    bool checking() const { return checking_; }
    bool installing() const { return installing_; }
    double installProgress() const { return installProgress_; }
    const std::optional<Release>& available() const { return available_; }
    const std::optional<std::string>& lastError() const { return lastError_; }
    bool upToDate() const { return upToDate_; }
    // Whether Install may be offered at all; otherwise only the download address is.
    bool canSelfInstall() const { return environment_.installRoot.has_value(); }
    const std::string& currentVersion() const { return environment_.currentVersion; }
    const std::string& builtInFeedURL() const { return environment_.builtInFeedURL; }

    // The three answers of the update alerts, each published: "Later" forgets the release,
    // "OK" on the error alert clears the error, "OK" on the up-to-date alert clears the flag.
    void dismissAvailable();
    void clearLastError();
    void clearUpToDate();

    sigc::signal<void()>& signalChanged() { return signalChanged_; }

    // Outcome only through the published state; only a user-initiated check reports problems.
    // With neither a feed setting nor a built-in feed nothing is requested.
    Task<void> check(std::string feedURL, bool userInitiated);

    // Downloads, verifies and unpacks `release`, starts the install script and asks the
    // application to quit. Outcome only through the published state.
    Task<void> installAndRelaunch(Release release);

    // The trimmed setting, else the built-in feed; empty when there is neither.
    std::string resolvedFeedURL(std::string_view setting) const;
    static bool isAllowed(std::string_view url);
    static bool isNewer(std::string_view version, std::string_view than);
    // The release a feed describes; nullopt when it is no object or has no "version" string.
    static std::optional<Release> releaseFromFeed(const Json& feed);

private:
    void publish() { signalChanged_.emit(); }
    void setProgress(double value);
    void failInstall(std::string message);

    Task<Result<void>> download(std::string url, std::filesystem::path target);
    // Writes the install script into the private folder and starts it without waiting.
    Result<void> writeInstallHelper(const std::filesystem::path& stagedApp,
                                    const std::filesystem::path& destination, int pid);

    Environment environment_;
    bool checking_ = false;
    bool installing_ = false;
    double installProgress_ = 0;
    std::optional<Release> available_;
    std::optional<std::string> lastError_;
    bool upToDate_ = false;
    sigc::signal<void()> signalChanged_;
};

}  // namespace qv
