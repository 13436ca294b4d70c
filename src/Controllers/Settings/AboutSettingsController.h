#pragma once

#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Models/UpdateRelease.h"

namespace qv {

class SettingsStore;
class UpdateChecker;

// The About tab: what it says about the update feed and the update checker's state, the feed
// setting, and its three buttons. The checker itself outlives the tab and runs the work; a result
// that arrives after the tab closed shows the next time the tab is opened. Main thread only.
class AboutSettingsController : public sigc::trackable {
public:
    struct Dependencies {
        std::shared_ptr<SettingsStore> settings;
        std::shared_ptr<UpdateChecker> updater;
        // The feed a blank setting stands for; empty when this build has none.
        std::string builtInFeedURL;
    };

    // What the update block shows: the first matching case.
    enum class UpdateState { Failed, UpToDate, Release, Nothing };

    static constexpr const char* kTagline =
        "The open-source, Linux-native website agent. Edit your sites with plain English, review "
        "every change, and ship.";

    explicit AboutSettingsController(Dependencies dependencies);
    AboutSettingsController(const AboutSettingsController&) = delete;
    AboutSettingsController& operator=(const AboutSettingsController&) = delete;

    std::string versionText() const;
    // The help button's message, which names the built-in feed's host when there is one.
    static std::string helpMessage(std::string_view builtInFeedURL);
    std::string helpMessage() const { return helpMessage(deps_.builtInFeedURL); }
    // The field's placeholder: the built-in feed's address, empty without one.
    const std::string& placeholder() const { return deps_.builtInFeedURL; }
    // The note under the field, only while the setting is blank (spaces and tabs count as blank).
    std::optional<std::string> feedNote() const;
    const std::string& feedURL() const;
    void setFeedURL(std::string url);

    static UpdateState updateState(const UpdateChecker& updater);
    UpdateState updateState() const { return updateState(*deps_.updater); }
    // Offered only for a 64-hex-digit checksum and a ".zip" address, on a copy that can replace
    // itself.
    static bool installable(const UpdateRelease& release, bool canSelfInstall);
    // Offered only for an https address (plain http only to this computer): a feed must not make
    // the desktop open any other kind of address.
    static bool downloadable(const UpdateRelease& release);

    // What the update block shows in each state: the check's failure, the release offered and
    // which of its buttons apply, and an install's progress.
    std::string failure() const;
    const std::optional<UpdateRelease>& release() const;
    bool installOffered() const;
    bool downloadOffered() const;
    bool installing() const;
    double installProgress() const;

    bool canCheck() const;
    std::string checkTitle() const;
    void check();
    void install();
    // Asks the page to open the release's address (signalOpenRequested).
    void download();
    // The page could not open it; the text shows until the next download or check.
    void openFailed(std::string message);
    const std::optional<std::string>& openFailure() const { return openFailure_; }

    // The feed setting or the update checker's state changed.
    sigc::signal<void()>& signalChanged() { return changed_; }
    // An address for the browser: the page opens it, over its own window.
    sigc::signal<void(const std::string&)>& signalOpenRequested() { return openRequested_; }

private:
    void clearOpenFailure();

    Dependencies deps_;
    std::optional<std::string> openFailure_;
    sigc::signal<void()> changed_;
    sigc::signal<void(const std::string&)> openRequested_;
};

}  // namespace qv
