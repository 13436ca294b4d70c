#pragma once

#include <string>
#include <string_view>

#include "Models/UpdateRelease.h"

namespace qv {

// What the "Update available" alert offers for a release, and the texts of the update alerts.
struct UpdatePrompt {
    static constexpr const char* kAvailableHeading = "Update available";
    static constexpr const char* kUpToDateHeading = "You're up to date";
    static constexpr const char* kErrorHeading = "Couldn't check for updates";
    // The check worked; the download, its checksum or putting the release in place did not.
    static constexpr const char* kInstallErrorHeading = "Couldn't install the update";
    static constexpr const char* kInstallTitle = "Install & Relaunch";
    static constexpr const char* kInstallingTitle = "Installing\u2026";
    static constexpr const char* kLaterTitle = "Later";

    std::string message;
    // Only for an archive this copy can fetch safely, verify and put in its own place.
    bool offersInstall = false;
    // Only for an address a browser may be handed (https, or http to this machine).
    bool offersDownload = false;
    std::string downloadTitle;

    // A SHA-256 of 64 lower-case hex digits (as the installer checks it) and an address ending
    // in ".zip" (any letter case).
    static bool isInstallable(const UpdateRelease& release);
    static UpdatePrompt forRelease(const UpdateRelease& release, bool canSelfInstall);
    static std::string upToDateMessage(std::string_view currentVersion);
    // The alert's heading once the install has started: it is no longer an offer.
    static std::string installingHeading(std::string_view version);
    // The progress as a whole percentage, "0%" to "100%".
    static std::string progressText(double fraction);
};

}  // namespace qv
