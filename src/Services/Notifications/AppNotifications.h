#pragma once

#include <sigc++/signal.h>

namespace qv {

// Application-wide requests between screens that do not own one another. Each signal carries
// nothing: it asks for an action now, and observers act on the current state of the stores.
// Emitting runs the connected slots at once, on the emitting (main) thread; a request emitted
// while nobody is connected is lost. Views connect when mapped and disconnect when unmapped.
class AppNotifications {
public:
    AppNotifications() = default;
    AppNotifications(const AppNotifications&) = delete;
    AppNotifications& operator=(const AppNotifications&) = delete;

    // The one hub of the running application; main thread only.
    static AppNotifications& shared();

    sigc::signal<void()> openInVSCode;
    sigc::signal<void()> refreshPreview;
    sigc::signal<void()> requestAddSite;
    sigc::signal<void()> requestDebug;
    sigc::signal<void()> requestPalette;
    // Asks the agent workspace, when it is on screen, to show its preview pane so that a web
    // view registers with the browser controller.
    sigc::signal<void()> requestAgentPreview;
    sigc::signal<void()> requestConversations;
};

}  // namespace qv
