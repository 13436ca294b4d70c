#pragma once

#include <sigc++/signal.h>

namespace qv {

// Events between screens that do not own one another. Commands never go through here: they are
// the window's actions, and a screen runs them through its window hooks. Emitting runs the
// connected slots at once, on the emitting (main) thread; an event emitted while nobody is
// connected is lost. Observers connect while their screen is on screen.
class AppNotifications {
public:
    AppNotifications() = default;
    AppNotifications(const AppNotifications&) = delete;
    AppNotifications& operator=(const AppNotifications&) = delete;

    // The one hub of the running application; main thread only.
    static AppNotifications& shared();

    // The agent wants a page while no web view is registered: the agent screen, when it is
    // on screen, shows its preview pane so that one registers with the browser controller.
    sigc::signal<void()> requestAgentPreview;
};

}  // namespace qv
