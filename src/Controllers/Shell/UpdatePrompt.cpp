/*
 * Decides what the update alert may offer for a release and words its texts. forRelease() first
 * settles whether the address may be used, then whether the archive can be installed, and words
 * the message to match. Nothing here keeps state; results come from the arguments alone.
 */
#include "Controllers/Shell/UpdatePrompt.h"

#include <algorithm>
#include <cmath>

#include "Platform/Core/Text.h"
#include "Services/Update/UpdateChecker.h"

namespace qv {

bool UpdatePrompt::isInstallable(const UpdateChecker::Release& release) {
    // The checksum is what makes installing safe; anything but a full SHA-256 cannot verify.
    const bool checksum = release.sha256.size() == 64 &&
                          std::all_of(release.sha256.begin(), release.sha256.end(), [](char c) {
                              // Lower case, as the installer compares it.
                              return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                          });
    // "app.ZIP" passes, while "app.zip?v=2" does not, because the whole address must end in
    // ".zip".
    return checksum && text::toLower(release.url).ends_with(".zip");
}

UpdatePrompt UpdatePrompt::forRelease(const UpdateChecker::Release& release, bool canSelfInstall) {
    UpdatePrompt prompt;
    // The archive is fetched over https (http only to this machine), like the feed.
    const bool allowedAddress = !release.url.empty() && UpdateChecker::isAllowed(release.url);
    // An offered install thus implies an offered download, since both need the allowed address.
    prompt.offersInstall = canSelfInstall && allowedAddress && isInstallable(release);
    prompt.offersDownload = allowedAddress;
    prompt.downloadTitle = "Download " + release.version;
    std::string base =
        release.notes.empty() ? "Version " + release.version + " is available." : release.notes;
    if (prompt.offersInstall) {
        base += "\n\nInstall verifies the ZIP checksum, replaces this app, and relaunches.";
    }
    prompt.message = std::move(base);
    return prompt;
}

std::string UpdatePrompt::upToDateMessage(std::string_view currentVersion) {
    return "Quorvane " + std::string(currentVersion) + " is the latest release.";
}

std::string UpdatePrompt::installingHeading(std::string_view version) {
    return "Installing Quorvane " + std::string(version) + "\u2026";
}

std::string UpdatePrompt::progressText(double fraction) {
    // NaN and infinity become 0 before rounding, so infinity reads "0%"; 1.7 is clamped to "100%",
    // and 0.426 gives 42.6, rounded to "43%".
    const double clamped = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    return std::to_string(static_cast<int>(std::lround(clamped * 100))) + "%";
}

}  // namespace qv
